#include "common/ui/tool_icons.h"

#include <QFile>

// The images are a resource of this static library; a program links them in by name.
static void initToolIconResource()
{
    Q_INIT_RESOURCE(tool_icons);
}

QIcon toolIcon(const QString &name)
{
    static const bool registered = (initToolIconResource(), true);
    Q_UNUSED(registered);
    const QString path = QStringLiteral(":/tools/%1.svg").arg(name);
    return QFile::exists(path) ? QIcon(path) : QIcon();
}
