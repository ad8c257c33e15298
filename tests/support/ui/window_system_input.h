#pragma once
// Input through a real X server, as a user gives it: keys pressed and let go through the
// server's test extension (xdotool), to whichever window has the keyboard, and the other
// desktop tools a test runs (a window manager's client, wmctrl).

#include <QProcess>
#include <QString>
#include <QStringList>

// Runs `program` and waits for it; true when it ended with 0 within the limit.
inline bool runDesktopTool(const QString &program, const QStringList &arguments, int limitMs = 10000)
{
    QProcess tool;
    tool.start(program, arguments);
    return tool.waitForFinished(limitMs) && tool.exitStatus() == QProcess::NormalExit && tool.exitCode() == 0;
}

// Its standard output, empty when it failed.
inline QString desktopToolOutput(const QString &program, const QStringList &arguments, int limitMs = 10000)
{
    QProcess tool;
    tool.start(program, arguments);
    if (!tool.waitForFinished(limitMs) || tool.exitStatus() != QProcess::NormalExit || tool.exitCode() != 0)
        return {};
    return QString::fromUtf8(tool.readAllStandardOutput());
}

inline bool xdotool(const QStringList &arguments)
{
    return runDesktopTool(QStringLiteral("xdotool"), arguments);
}

// `key` by its X name ("space", "Up", "Alt_L").
inline bool keyDown(const char *key)
{
    return xdotool({QStringLiteral("keydown"), QString::fromLatin1(key)});
}

inline bool keyUp(const char *key)
{
    return xdotool({QStringLiteral("keyup"), QString::fromLatin1(key)});
}
