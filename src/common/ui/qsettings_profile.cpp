/*
 * Stores the program's settings in one QSettings, each value under a key that key() builds from
 * its section and name. Strings pass through the Windows-1252 conversion, paths through Qt's
 * file-name encoding, and binary values as a QByteArray. A missing key gives the caller's default,
 * or no value for binary.
 */
#include "common/ui/qsettings_profile.h"

#include "common/ui/qt_text.h"

#include <QFile>

QSettingsProfile::QSettingsProfile(const QString &program) : m_settings(QStringLiteral("Vorna"), program) {}

QString QSettingsProfile::key(std::string_view section, std::string_view name)
{
    // Sections such as "Customize\ReportPrint" name a sub-key; QSettings separates with '/'.
    QString k = toQString(section) + QLatin1Char('/') + toQString(name);
    // Every backslash is turned, so one inside a name also makes a deeper sub-key: section "A\B"
    // and name "C" give "A/B/C".
    k.replace(QLatin1Char('\\'), QLatin1Char('/'));
    return k;
}

int QSettingsProfile::getInt(std::string_view section, std::string_view name, int defaultValue) const
{
    bool ok = false;
    // A stored value that is not a number (text "abc") fails toInt, and the default is returned
    // instead of zero.
    const int value = m_settings.value(key(section, name), defaultValue).toInt(&ok);
    return ok ? value : defaultValue;
}

void QSettingsProfile::setInt(std::string_view section, std::string_view name, int value)
{
    m_settings.setValue(key(section, name), value);
}

std::string QSettingsProfile::getString(std::string_view section, std::string_view name,
                                        std::string_view defaultValue) const
{
    const auto value = m_settings.value(key(section, name));
    // Only a missing key gives the default; a key stored as an empty string returns the empty
    // string.
    if (!value.isValid())
        return std::string(defaultValue);
    return fromQString(value.toString());
}

void QSettingsProfile::setString(std::string_view section, std::string_view name, std::string_view value)
{
    m_settings.setValue(key(section, name), toQString(value));
}

std::string QSettingsProfile::getPath(std::string_view section, std::string_view name,
                                      std::string_view defaultValue) const
{
    const auto value = m_settings.value(key(section, name));
    if (!value.isValid())
        return std::string(defaultValue);
    // The text becomes the bytes of a file name through the local file-name encoding, not through
    // Windows-1252 as in getString.
    return QFile::encodeName(value.toString()).toStdString();
}

void QSettingsProfile::setPath(std::string_view section, std::string_view name, std::string_view value)
{
    m_settings.setValue(key(section, name), QFile::decodeName(QByteArray(value.data(), qsizetype(value.size()))));
}

std::optional<std::vector<std::uint8_t>> QSettingsProfile::getBinary(std::string_view section,
                                                                     std::string_view name) const
{
    const auto value = m_settings.value(key(section, name));
    // A missing key is told apart from a stored empty value, which gives an empty vector.
    if (!value.isValid())
        return std::nullopt;
    const QByteArray bytes = value.toByteArray();
    return std::vector<std::uint8_t>(bytes.begin(), bytes.end());
}

void QSettingsProfile::setBinary(std::string_view section, std::string_view name,
                                 const std::vector<std::uint8_t> &value)
{
    m_settings.setValue(key(section, name),
                        QByteArray(reinterpret_cast<const char *>(value.data()), static_cast<qsizetype>(value.size())));
}

void QSettingsProfile::remove(std::string_view section, std::string_view name)
{
    m_settings.remove(key(section, name));
}

bool QSettingsProfile::contains(std::string_view section, std::string_view name) const
{
    return m_settings.contains(key(section, name));
}

void QSettingsProfile::sync()
{
    m_settings.sync();
}
