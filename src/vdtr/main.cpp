/*
 * Sets up Qt and runs the event loop only when CVDTrApp starts.
 */
#include "vdtr/ui/vdtr_application.h"

#include "common/file_size_signal.h"

#include <QApplication>
#include <clocale>

int main(int argc, char *argv[])
{
    ignoreFileSizeSignal();
    QApplication app(argc, argv);
    // Set after QApplication, which may take the locale from the environment, so that numbers keep
    // '.'.
    std::setlocale(LC_NUMERIC, "C");
    QApplication::setOrganizationName(QStringLiteral("Vorna"));
    QApplication::setApplicationName(QStringLiteral("VDTr"));

    CVDTrApp vdtr;
    if (!vdtr.InitInstance(QApplication::arguments()))
        return 0;
    return app.exec();
}
