/*
 * Builds the main window with its title and a multi-document area as the central widget.
 */
#include "vdt/app/ui/main_frame.h"

#include <QMdiArea>

CMainFrame::CMainFrame(QWidget *parent) : QMainWindow(parent), m_workspace(new QMdiArea(this))
{
    setWindowTitle(QStringLiteral("VORNA Data Transfer"));
    setCentralWidget(m_workspace);
}
