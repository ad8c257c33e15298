/*
 * Converts between Windows-1252 bytes and QString by way of UTF-8 in both directions.
 */
#include "common/ui/qt_text.h"

#include "common/text.h"

QString toQString(std::string_view cp1252)
{
    return QString::fromStdString(cp1252ToUtf8(cp1252));
}

std::string fromQString(const QString &text)
{
    return utf8ToCp1252(text.toStdString());
}
