#pragma once
// VDT's main window: the menus, tool bar, status bar and docking bars around the
// workspace that holds one sub-window per document window.

#include <QMainWindow>

class QMdiArea;

class CMainFrame : public QMainWindow {
    Q_OBJECT
public:
    explicit CMainFrame(QWidget *parent = nullptr);

    QMdiArea *workspace() const { return m_workspace; }

private:
    QMdiArea *m_workspace;
};
