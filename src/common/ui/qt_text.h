#pragma once
// The GUI edge of the system's 8-bit texts: Windows-1252 bytes to QString and back.

#include <QString>
#include <string>
#include <string_view>

QString toQString(std::string_view cp1252);
std::string fromQString(const QString &text);
