#pragma once
// Reads a printed PDF back as a user's PDF tools show it: the page count from pdfinfo
// and each page's text from pdftotext.

#include <QProcess>
#include <QRegularExpression>
#include <QString>
#include <QStringList>

inline QString runPdfTool(const QString &program, const QStringList &arguments)
{
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForFinished(60000))
        return {};
    return QString::fromUtf8(process.readAllStandardOutput());
}

// 0 when the file is no readable PDF.
inline int pdfPageCount(const QString &path)
{
    const QString info = runPdfTool(QStringLiteral("pdfinfo"), {path});
    const auto match = QRegularExpression(QStringLiteral("Pages:\\s+(\\d+)")).match(info);
    return match.hasMatch() ? match.captured(1).toInt() : 0;
}

// The text of each page, in reading order.
inline QStringList pdfPageTexts(const QString &path)
{
    QStringList pages = runPdfTool(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), path, QStringLiteral("-")})
                            .split(QLatin1Char('\f'));
    if (!pages.isEmpty() && pages.last().trimmed().isEmpty())
        pages.removeLast();
    return pages;
}
