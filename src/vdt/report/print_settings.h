#pragma once
// The settings of the two printouts: the report's (section "Customize\ReportPrint") and
// the certificates' (section "Customize"), read at the moment of use and written by the
// Customize sheet. Also the print header and footer block that a reading file keeps.

#include <array>
#include <cstdint>
#include <string>

class Profile;

inline constexpr const char *kCertificatePrintSection = "Customize";
inline constexpr const char *kReportPrintSection = "Customize\\ReportPrint";

// The company lines until the user sets their own.
inline constexpr std::array<const char *, 3> kDefaultCompanyLines = {
    "VORNA Analytical Instruments", "14 Foundry Lane", "Kettering NN16 8QT"};

inline constexpr int kMinPrintFontSize = 8;
inline constexpr int kMaxPrintFontSize = 24;

struct ReportPrintSettings {
    std::string logoFile;            // "BMPLogoFile"; empty: the built-in logo
    bool printLogo = true;           // "PrintLogo"
    bool printCompanyInfo = true;    // "PrintCompanyInfo"
    bool printHeader = true;         // "PrintHeader"
    bool printFooter = true;         // "PrintFooter"
    int headerFontSize = 12;         // "HeaderFontSize": cell height of the header/footer font
    int companyFontSize = 12;        // "CompanyFontSize"
    std::array<std::string, 3> lines{kDefaultCompanyLines[0], kDefaultCompanyLines[1], kDefaultCompanyLines[2]};

    static ReportPrintSettings Load(const Profile &profile);
    void Save(Profile &profile) const;
};

inline constexpr const char *kDefaultHeading = "Certificate of Alloy Verification";
inline constexpr const char *kDefaultSupervisedBy = "Supervised By:";

struct CertificatePrintSettings {
    std::string logoFile;            // "BMPLogoFile"
    bool printLogo = true;           // "PrintLogo"
    bool printCompanyInfo = true;    // "PrintCompanyInfo"
    bool printHeading = true;        // "PrintHeading"
    bool printReviewedBy = false;    // "PrintReviewedBy"
    int fontSize = 14;               // "PrintFontSize": cell height of the certificate font
    std::array<std::string, 3> lines{kDefaultCompanyLines[0], kDefaultCompanyLines[1], kDefaultCompanyLines[2]};
    std::string heading = kDefaultHeading;          // "Heading"
    std::string supervisedBy = kDefaultSupervisedBy; // "SupervisedBy"
    int alignLogo = 0;               // "AlignLogo": 0 left, 1 centred, 2 right; the printout centres other values
    int alignLogoText = 0;           // "AlignLogoText": 1 centred, 2 right, other values left

    static CertificatePrintSettings Load(const Profile &profile);
    void Save(Profile &profile) const;
};

// The print header and footer as a reading file keeps them: 128 bytes each, the text
// then zeros. A text is stored as at most 127 bytes so that its terminating zero always
// fits, and read back only up to its zero or the end of its 128 bytes.
using PrintHeaderFooterBlock = std::array<std::uint8_t, 256>;

struct PrintHeaderFooter {
    std::string header;
    std::string footer;

    static PrintHeaderFooter FromBlock(const PrintHeaderFooterBlock &block);
    PrintHeaderFooterBlock ToBlock() const;
};
