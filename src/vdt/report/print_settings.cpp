/*
 * Reads and writes the two printouts' settings through a Profile, one key at a time, and converts
 * a reading file's header and footer block to two strings and back. Each key falls back to the
 * same default as the struct's initialiser. Flags are written as 0 or 1 and read back as true for
 * any non-zero value. The company lines use the keys Line1 to Line3 in each section.
 */
#include "vdt/report/print_settings.h"

#include "common/byte_reader.h"
#include "common/profile.h"
#include "readings/reading_records.h"

#include <algorithm>

namespace {
// Indexed like the settings' lines arrays and kDefaultCompanyLines.
constexpr std::array<const char *, 3> kLineNames = {"Line1", "Line2", "Line3"};

// A missing key yields the default as 1 or 0. Any non-zero stored value, such as 2 or -1, reads as
// true.
bool getFlag(const Profile &profile, const char *section, const char *name, bool defaultValue)
{
    return profile.getInt(section, name, defaultValue ? 1 : 0) != 0;
}

// Reads the kPrintTextSize-byte field that starts at offset.
std::string textOfField(const PrintHeaderFooterBlock &block, std::size_t offset)
{
    ByteReader reader(block);
    reader.seek(offset);
    return reader.fixedText(kPrintTextSize);
}

// Copies at most kPrintTextSize - 1 bytes and writes no terminator, so the block must already be
// zeroed, as ToBlock makes it. A 200-character header keeps its first 127 bytes.
void storeField(PrintHeaderFooterBlock &block, std::size_t offset, const std::string &text)
{
    const std::size_t length = std::min(text.size(), kPrintTextSize - 1);
    std::copy_n(text.begin(), length, block.begin() + static_cast<std::ptrdiff_t>(offset));
}
} // namespace

// Every key has the struct's default, so an empty section gives a default-constructed struct. The
// font sizes are taken as stored and are not clamped to kMinPrintFontSize and kMaxPrintFontSize
// here.
ReportPrintSettings ReportPrintSettings::Load(const Profile &profile)
{
    const char *s = kReportPrintSection;
    ReportPrintSettings settings;
    settings.logoFile = profile.getString(s, "BMPLogoFile", "");
    settings.printLogo = getFlag(profile, s, "PrintLogo", true);
    settings.printCompanyInfo = getFlag(profile, s, "PrintCompanyInfo", true);
    settings.printHeader = getFlag(profile, s, "PrintHeader", true);
    settings.printFooter = getFlag(profile, s, "PrintFooter", true);
    settings.headerFontSize = profile.getInt(s, "HeaderFontSize", 12);
    settings.companyFontSize = profile.getInt(s, "CompanyFontSize", 12);
    for (std::size_t i = 0; i < kLineNames.size(); ++i)
        settings.lines[i] = profile.getString(s, kLineNames[i], kDefaultCompanyLines[i]);
    return settings;
}

// Writes back every key that Load reads, in the same section.
void ReportPrintSettings::Save(Profile &profile) const
{
    const char *s = kReportPrintSection;
    profile.setString(s, "BMPLogoFile", logoFile);
    profile.setInt(s, "HeaderFontSize", headerFontSize);
    profile.setInt(s, "CompanyFontSize", companyFontSize);
    profile.setInt(s, "PrintLogo", printLogo ? 1 : 0);
    profile.setInt(s, "PrintCompanyInfo", printCompanyInfo ? 1 : 0);
    profile.setInt(s, "PrintHeader", printHeader ? 1 : 0);
    profile.setInt(s, "PrintFooter", printFooter ? 1 : 0);
    for (std::size_t i = 0; i < kLineNames.size(); ++i)
        profile.setString(s, kLineNames[i], lines[i]);
}

// PrintReviewedBy defaults to false, unlike the other flags. AlignLogo and AlignLogoText are kept
// as raw integers, so out-of-range values reach the printout unchanged.
CertificatePrintSettings CertificatePrintSettings::Load(const Profile &profile)
{
    const char *s = kCertificatePrintSection;
    CertificatePrintSettings settings;
    settings.logoFile = profile.getString(s, "BMPLogoFile", "");
    settings.printLogo = getFlag(profile, s, "PrintLogo", true);
    settings.printCompanyInfo = getFlag(profile, s, "PrintCompanyInfo", true);
    settings.printHeading = getFlag(profile, s, "PrintHeading", true);
    settings.printReviewedBy = getFlag(profile, s, "PrintReviewedBy", false);
    settings.fontSize = profile.getInt(s, "PrintFontSize", 14);
    for (std::size_t i = 0; i < kLineNames.size(); ++i)
        settings.lines[i] = profile.getString(s, kLineNames[i], kDefaultCompanyLines[i]);
    settings.heading = profile.getString(s, "Heading", kDefaultHeading);
    settings.supervisedBy = profile.getString(s, "SupervisedBy", kDefaultSupervisedBy);
    settings.alignLogo = profile.getInt(s, "AlignLogo", 0);
    settings.alignLogoText = profile.getInt(s, "AlignLogoText", 0);
    return settings;
}

void CertificatePrintSettings::Save(Profile &profile) const
{
    const char *s = kCertificatePrintSection;
    profile.setString(s, "BMPLogoFile", logoFile);
    profile.setInt(s, "PrintFontSize", fontSize);
    profile.setInt(s, "PrintLogo", printLogo ? 1 : 0);
    profile.setInt(s, "PrintCompanyInfo", printCompanyInfo ? 1 : 0);
    profile.setInt(s, "PrintHeading", printHeading ? 1 : 0);
    profile.setInt(s, "PrintReviewedBy", printReviewedBy ? 1 : 0);
    profile.setInt(s, "AlignLogo", alignLogo);
    profile.setInt(s, "AlignLogoText", alignLogoText);
    for (std::size_t i = 0; i < kLineNames.size(); ++i)
        profile.setString(s, kLineNames[i], lines[i]);
    profile.setString(s, "Heading", heading);
    profile.setString(s, "SupervisedBy", supervisedBy);
}

// The header is the first kPrintTextSize bytes and the footer the next kPrintTextSize bytes.
PrintHeaderFooter PrintHeaderFooter::FromBlock(const PrintHeaderFooterBlock &block)
{
    return {textOfField(block, 0), textOfField(block, kPrintTextSize)};
}

PrintHeaderFooterBlock PrintHeaderFooter::ToBlock() const
{
    // Zero-filled first, which gives each text its terminating zero and clears the bytes after it.
    PrintHeaderFooterBlock block{};
    storeField(block, 0, header);
    storeField(block, kPrintTextSize, footer);
    return block;
}
