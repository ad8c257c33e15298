// Certificate printing: one page per selected reading, drawn straight from the reading
// file's records. A field or an element prints only when the report list has a column of
// its name, so the report's column choice shapes the certificates too.

#include "vdt/report/report_printer.h"

#include "common/byte_reader.h"
#include "common/file_reader.h"
#include "common/numeric.h"
#include "common/prompter.h"
#include "common/text.h"
#include "readings/data_field_table.h"
#include "readings/mode_names.h"
#include "readings/reading_walk.h"
#include "vdt/report/cell_text.h"
#include "vdt/report/messages.h"

#include <algorithm>
#include <cctype>
#include <span>

namespace {
// The analyzer's identification printed on every certificate: the serial-number field
// at the start of the header's analyzer information block.
constexpr std::size_t kAnalyzerTextSize = 32;

PrintText textAt(int x, int y, std::string text, PrintFontRole font = PrintFontRole::Certificate)
{
    // Left equals right and top equals bottom, so the text's rectangle collapses to a single point
    // at (x, y).
    PrintText t;
    t.left = t.right = x;
    t.top = t.bottom = y;
    t.font = font;
    t.text = std::move(text);
    return t;
}

std::string analyzerTextOf(const ReadingFileHeaderBlock &header)
{
    const auto &info = header.analyzerInfo;
    // Reads at most 32 bytes of the analyzer block, or the whole block if it is shorter.
    return ByteReader(info).fixedText(std::min(info.size(), kAnalyzerTextSize));
}

// "Alloy1" and "Alloy2" values of the form "<text>:-<number>" print the number's sign
// as "*", the analyzer's mark of a flagged match.
std::string markNegativeMatch(std::string value)
{
    const std::size_t colon = value.find(':');
    // With no colon, or a colon as the first character, the value is returned unchanged.
    if (colon == std::string::npos || colon == 0)
        return value;
    std::size_t p = colon + 1;
    while (p < value.size() && value[p] == ' ')
        ++p;
    // Blanks after the colon are skipped. The '-' is replaced only when a digit or '.' follows it,
    // so "316:-0.5" becomes "316:*0.5", while "316:-" and "316:-x" are kept as they are.
    if (p + 1 < value.size() && value[p] == '-' &&
        (std::isdigit(static_cast<unsigned char>(value[p + 1])) || value[p + 1] == '.'))
        value[p] = '*';
    return value;
}

// "%14.2f" of the value, its last blank replaced by "*" when the element is flagged; a
// number that fills all 14 places gets the mark in front.
std::string elementValueText(float value, bool flagged)
{
    // For 12.5 the text is nine blanks and "12.50". The rfind hits the blank just before the
    // digits, giving eight blanks and "*12.50".
    std::string text = formatText("%14.2f", static_cast<double>(value));
    if (!flagged)
        return text;
    const std::size_t blank = text.rfind(' ');
    // A value whose text fills 14 or more characters has no blank, so the mark is put in front and
    // the text grows by one character.
    if (blank == std::string::npos)
        return "*" + text;
    text[blank] = '*';
    return text;
}

bool isAlloyOrTeach(std::int32_t modeId)
{
    const std::int32_t type = CModeNames::LookupReadingType(modeId);
    return type == ALLOY || type == TEACH;
}

// The elements to mark: the whole-number part of the third data field's value, or the
// number in front of the first ":" of a user field "Alloy3"; none for other readings.
std::uint32_t flagMaskOf(const ReadingBodyView &body, bool alloyOrTeach)
{
    if (!alloyOrTeach)
        return 0;
    // Starts from the third data field (index 2) saturated to int. The first user field named
    // "Alloy3", with trailing blanks ignored, overrides it. If that value has no colon, find
    // returns npos and substr takes the whole value.
    auto mask = static_cast<std::uint32_t>(saturateToInt(body.dataField(2).value));
    for (int i = 0; i < body.userFieldCount(); ++i) {
        const UserFieldView field = body.userField(i);
        if (trimRight(field.name) == "Alloy3") {
            mask = static_cast<std::uint32_t>(textToInt(field.value.substr(0, field.value.find(':'))));
            break;
        }
    }
    return mask;
}

bool keyMatches(const std::vector<READING_KEY> &keys, std::uint16_t number,
                std::span<const std::uint8_t, READING_STAMP_SIZE> stamp)
{
    return std::any_of(keys.begin(), keys.end(), [&](const READING_KEY &key) {
        // A key matches only when the number and every stamp byte agree.
        return key.number == number && std::equal(key.stamp.begin(), key.stamp.end(), stamp.begin());
    });
}
} // namespace

bool CReportPrinter::BeginCertificates(const CertificateRequest &request, PrintDevice &device,
                                       const PrinterMetrics &metrics)
{
    // Any earlier print job is ended before the page is set up again.
    OnEndPrinting();
    setUpPage(device, metrics);
    // A page width of zero or less after setup is reported by PrintCertificates as printer not
    // found.
    if (m_geometry.width <= 0)
        return false;
    m_certSettings = CertificatePrintSettings::Load(m_profile);
    m_certificateChar = measureFont(device, fontOf(m_fonts, PrintFontRole::Certificate));
    m_logo = LoadLogo(device, m_certSettings.printLogo, m_certSettings.logoFile);
    m_certRequest = request;
    // PrintCertificatePage returns an empty page until this device pointer has been set.
    m_device = &device;
    return true;
}

std::string CReportPrinter::certificateFieldValue(const ReadingBodyView &body, std::size_t field,
                                                  bool alloyOrTeach) const
{
    const DataFieldView data = body.dataField(field);
    const double v = data.value;
    // For other readings, "%3f" means a minimum width of 3 with six decimals, so 1.5 prints
    // "1.500000".
    if (!alloyOrTeach)
        return formatText("%3f", v);
    if (trimRight(data.name) == "Flags")
        return data.text;
    // A negative value prints as '*' followed by its magnitude. For example, a text "316" with
    // -0.25 gives "316 : *0.250000".
    return v >= 0 ? formatText("%s : %f", data.text.c_str(), v) : formatText("%s : *%f", data.text.c_str(), -v);
}

PrintPage CReportPrinter::PrintCertificatePage(const ReadingRecordView &record, std::string_view analyzerText) const
{
    PrintPage page;
    if (!m_device)
        return page;
    PrintDevice &device = *m_device;
    const CertificatePrintSettings &s = m_certSettings;
    const ReadingBodyView &body = record.body;
    const int cw = m_bodyChar.width;
    const int W = m_geometry.width;
    // D is the page width minus 40 body characters: the 20-character margin on the left and an
    // equal margin on the right.
    const int D = W - 40 * cw;
    const int u = m_certificateChar.width;
    const int L = m_certificateChar.height;
    // A left margin of 20 average body characters and a top margin of 6 body lines.
    const int ox = 20 * cw;
    const int oy = 6 * m_bodyChar.height;
    const PrintFont &certificateFont = fontOf(m_fonts, PrintFontRole::Certificate);
    auto text = [&](int x, int y, std::string t, PrintFontRole font = PrintFontRole::Certificate) {
        page.texts.push_back(textAt(ox + x, oy + y, std::move(t), font));
    };
    auto rule = [&](int x1, int y1, int x2, int y2) {
        page.lines.push_back({ox + x1, oy + y1, ox + x2, oy + y2, kPrintBlack, 0});
    };
    // A reading's name with a comma has its column under the name the table lists.
    auto hasColumn = [&](std::string_view name) {
        // Without a hasColumn callback, none of the column-gated fields or elements print.
        return m_certRequest.hasColumn && m_certRequest.hasColumn(tableSafeName(name));
    };

    int y = 0;
    if (s.printLogo && m_logo) {
        // alignLogo 0 places the logo at the left and 2 at the right. Any other value centres it
        // at D/2 minus half the logo width, which is what W/2 - 20*cw reduces to.
        int x = W / 2 - m_logo->width / 2 - 20 * cw;
        if (s.alignLogo == 0)
            x = 0;
        else if (s.alignLogo == 2)
            x = W - m_logo->width - 40 * cw;
        page.logo = PrintLogo{ox + x, oy + y};
        y += m_logo->height;
    }
    if (s.printCompanyInfo) {
        for (const std::string &line : s.lines) {
            // y advances before each company line, so the first line sits one line below the logo.
            y += L;
            const int width = device.textExtent(certificateFont, line).width;
            int x = 0;
            if (s.alignLogoText == 1)
                x = D / 2 - width / 2;
            else if (s.alignLogoText == 2)
                x = D - width;
            text(x, y, line);
        }
    }
    y += L;
    if (s.printHeading) {
        y += L;
        const int width = device.textExtent(fontOf(m_fonts, PrintFontRole::Heading), s.heading).width;
        text(D / 2 - width / 2, y, s.heading, PrintFontRole::Heading);
        y += 2 * L;
    }
    y += 2 * L;
    rule(0, y, D, y);
    // The analyzer text is drawn one line above the rule beneath it.
    text(0, y - L, std::string(analyzerText));

    const bool alloyOrTeach = isAlloyOrTeach(body.modeId());
    auto field = [&](const std::string &label, std::string value) {
        y += L;
        text(0, y, label);
        text(20 * u, y, std::move(value));
    };
    if (hasColumn("Reading No"))
        field("Reading No", formatText("%i", static_cast<std::int32_t>(body.number())));
    // The column is named "Type" but the certificate label reads "Mode".
    if (hasColumn("Type"))
        field("Mode", CModeNames::GetModeGroupName(body.modeId()));
    if (hasColumn("Time"))
        field("Time", readingTimeText(body.stamp()));
    if (hasColumn("Duration"))
        field("Duration", formatText("%.2f", static_cast<double>(body.duration())));
    for (std::size_t i = 0; i < kDataFieldCount; ++i) {
        const std::string name = trimRight(body.dataField(i).name);
        if (hasColumn(name))
            field(name, certificateFieldValue(body, i, alloyOrTeach));
    }
    for (int i = 0; i < body.userFieldCount(); ++i) {
        const UserFieldView user = body.userField(i);
        const std::string name = trimRight(user.name);
        // For alloy and teach readings, "Alloy3" is never printed as a field, because it carries
        // the mask that flagMaskOf uses to mark elements.
        if ((alloyOrTeach && name == "Alloy3") || !hasColumn(name))
            continue;
        const bool marks = alloyOrTeach && (name == "Alloy1" || name == "Alloy2");
        field(name, marks ? markNegativeMatch(user.value) : user.value);
    }

    y += 3 * L;
    rule(0, y, D, y);
    y += L;
    const std::uint32_t mask = flagMaskOf(body, alloyOrTeach);
    for (int n = 0; n < body.resultCount(); ++n) {
        const ResultView result = body.result(n);
        const std::string name = trimRight(result.name);
        if (!hasColumn(name))
            continue;
        y += L;
        // Result n uses bit n mod 32, so the 33rd result reuses bit 0. A mask of 5 flags results 0
        // and 2.
        const bool flagged = ((mask >> (static_cast<unsigned>(n) % 32u)) & 1u) != 0;
        text(0, y, name);
        text(10 * u, y, elementValueText(result.value, flagged));
        // The columns sit at 0, 10, 26 and 30 certificate characters: name, value, separator and
        // error.
        text(26 * u, y, m_certRequest.separator);
        text(30 * u, y, formatText("%5.2f", static_cast<double>(result.error)));
    }

    auto signatureLine = [&](const std::string &label) {
        y += 3 * L;
        text(0, y, label);
        y += L;
        // The signature rule starts one character after the label and ends at half the page width.
        rule(device.textExtent(certificateFont, label).width + u, y, W / 2, y);
    };
    signatureLine(s.supervisedBy);
    if (s.printReviewedBy)
        signatureLine(msg::kReviewedBy);
    return page;
}

CertificateResult CReportPrinter::PrintCertificates(const CertificateRequest &request, PrintDevice &device,
                                                    const PrinterMetrics &metrics, CertificateOutput &output)
{
    if (!BeginCertificates(request, device, metrics)) {
        m_prompter.show(PromptIcon::None, msg::kPrinterNotFound);
        return CertificateResult::Failed;
    }
    std::array<std::uint8_t, kReadingFileHeaderSize> headerBytes{};
    FileReader file;
    std::string error;
    // A file shorter than the header fails here just as an unopenable file does.
    if (!file.open(request.path, error) || !file.readExact(headerBytes)) {
        m_prompter.show(PromptIcon::Error, formatText(msg::kFileCouldNotBeOpened, error.c_str()));
        OnEndPrinting();
        return CertificateResult::Failed;
    }
    // The file is closed because walkRecordsInFile opens the path on its own.
    file.close();
    ByteReader reader(headerBytes);
    const std::string analyzerText = analyzerTextOf(readReadingFileHeaderBlock(reader));

    bool corrupt = false;
    bool pageFailed = false;
    const WalkResult walk = walkRecordsInFile(request.path, [&](const WalkedRecord &walked) {
        // Only the stamp is read to pick the records: a damaged record of another reading
        // with the same number is passed over, not taken for the selected one.
        const auto stamp = readBodyStamp(walked.body);
        // Returning true moves on to the next record; returning false stops the walk.
        if (!stamp || !keyMatches(request.keys, walked.head.readingNumber, *stamp))
            return true;
        const auto record = ReadingRecordView::open(walked.record);
        // A selected record that cannot be opened marks the file corrupt and stops the walk.
        if (!record) {
            corrupt = true;
            return false;
        }
        if (!output.printPage(PrintCertificatePage(*record, analyzerText))) {
            pageFailed = true;
            return false;
        }
        output.pump();
        return true;
    });
    // Printing is ended on every outcome of the walk before any result is reported.
    OnEndPrinting();
    // A failed page returns without showing a message.
    if (pageFailed)
        return CertificateResult::Failed;
    switch (walk.stop) {
    case WalkStop::LengthTooLarge:
        m_prompter.show(PromptIcon::None, msg::kTooLargeForPrintBuffer);
        return CertificateResult::Failed;
    case WalkStop::ReadError:
        m_prompter.show(PromptIcon::Error, formatText(msg::kFileCouldNotBeOpened, ""));
        return CertificateResult::Failed;
    case WalkStop::Truncated:
    // A truncated file still leaves the certificates already printed, but the call reports Failed
    // with the corrupt-reading message.
    case WalkStop::LengthTooShort:
        corrupt = true;
        break;
    default:
        break;
    }
    if (corrupt) {
        m_prompter.show(PromptIcon::Error, msg::kInvalidOrCorruptReading);
        return CertificateResult::Failed;
    }
    // Printed is also returned when no record matched any key and no page was printed.
    return CertificateResult::Printed;
}
