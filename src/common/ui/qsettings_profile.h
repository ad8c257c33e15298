#pragma once
// Profile stored with QSettings under the organisation "Vorna" and the program's name,
// keeping the sections and value names the programs have always used.

#include "common/profile.h"

#include <QSettings>

class QSettingsProfile : public Profile {
public:
    explicit QSettingsProfile(const QString &program);

    int getInt(std::string_view section, std::string_view name, int defaultValue) const override;
    void setInt(std::string_view section, std::string_view name, int value) override;
    std::string getString(std::string_view section, std::string_view name,
                          std::string_view defaultValue) const override;
    void setString(std::string_view section, std::string_view name, std::string_view value) override;
    // Stored as the text of the name (QFile::decodeName), as another tool or a hand would write it.
    std::string getPath(std::string_view section, std::string_view name,
                        std::string_view defaultValue) const override;
    void setPath(std::string_view section, std::string_view name, std::string_view value) override;
    std::optional<std::vector<std::uint8_t>> getBinary(std::string_view section,
                                                       std::string_view name) const override;
    void setBinary(std::string_view section, std::string_view name,
                   const std::vector<std::uint8_t> &value) override;
    void remove(std::string_view section, std::string_view name) override;
    bool contains(std::string_view section, std::string_view name) const override;
    void sync() override;

    QSettings &settings() { return m_settings; }

private:
    static QString key(std::string_view section, std::string_view name);
    mutable QSettings m_settings;
};
