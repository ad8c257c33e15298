#include "vdtl/ui/vdtl_application.h"

#include "common/file_size_signal.h"

#include <QApplication>
#include <clocale>

int main(int argc, char *argv[])
{
    ignoreFileSizeSignal();
    QApplication app(argc, argv);
    // Numbers in library exports and the element view use a decimal point whatever the
    // user's locale; Qt sets the locale from the environment when the application starts.
    std::setlocale(LC_NUMERIC, "C");
    QApplication::setOrganizationName(QStringLiteral("Vorna"));
    QApplication::setApplicationName(QStringLiteral("VDTl"));

    VdtlApplication vdtl;
    if (!vdtl.InitInstance(QApplication::arguments()))
        return 1;
    return app.exec();
}
