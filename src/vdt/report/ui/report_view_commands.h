#pragma once
// The commands of a report window's view and its pop-up menus: hiding and unhiding
// columns and readings, Customize Report, Copy, Select All, Report Properties, splitting
// and merging the file's windows, and the calibration entries. The menus' entries are
// enabled and carried out through the window's own command route, so the commands other
// parts of the program add to the window appear in them as well.

#include "vdt/framework/command_target.h"

#include <QObject>
#include <QPoint>

class CChildFrame;
class CReportDoc;
class CReportView;
class QMenu;
class ShellServices;

class CReportCommands : public QObject {
    Q_OBJECT
public:
    CReportCommands(ShellServices &shell, CChildFrame &frame);

    // The pop-up menus as they open at the moment (entries enabled, texts set); the
    // caller owns the menu. Header: for the column of the last right click.
    QMenu *headerMenu(int column, QWidget *parent);
    QMenu *reportMenu(QWidget *parent);
    QMenu *emptyListMenu(QWidget *parent);

    void OnHideColumn();
    void OnUnhideColumn();
    void OnHideGlobal();
    void OnUnhideGlobal();
    void OnHideReadings();
    void OnUnhideReadings();
    void OnUnhideAll();
    void OnCustomizeReport();
    void OnEditCopy();
    void OnSelectAll();
    void OnProperties();
    void OnSplitMerge();
    void OnCalfactors(bool halbrook);
    void OnPaintCalibration();

private:
    void install();
    QMenu *makeMenu(QWidget *parent, std::initializer_list<int> ids);
    void showHeaderMenu(int column, const QPoint &globalPos);
    void showListMenu(const QPoint &globalPos, bool overRow);
    // Commands that change the rows or columns wait while the window loads or saves.
    bool idle() const;

    ShellServices &m_shell;
    CChildFrame &m_frame;
    CReportView &m_view;
    CReportDoc &m_document;
};
