/*
 * Reads the fixed-size header of a reading file into a zero-filled buffer, rejects file versions
 * other than 4.0 and 5.0 with a message, and copies the version, count, formatted download date
 * and the two NUL-ended texts into the caller's info. A separate helper shortens a long path for
 * display by keeping its first folder and its file name.
 */
#include "vdt/report/report_properties.h"

#include "common/byte_reader.h"
#include "common/file_reader.h"
#include "common/prompter.h"
#include "common/text.h"
#include "readings/reading_records.h"
#include "vdt/report/messages.h"

#include <vector>

namespace {
constexpr std::size_t kShownPathLength = 30;

std::string textUpToNul(std::span<const std::uint8_t> bytes)
{
    return ByteReader(bytes).fixedText(bytes.size());
}

std::string formatDate(const OLE_DATE_TIME &date)
{
    CivilDateTime dt;
    // An invalid status or a date that cannot be converted gives an empty string rather than a
    // bogus date.
    if (date.status != kOleDateTimeValid || !oleDateToCivil(date.date, dt))
        return {};
    return formatText("%04d-%02d-%02d %02d:%02d", dt.year, dt.month, dt.day, dt.hour, dt.minute);
}
} // namespace

bool ReadReportProperties(const std::string &path, ReportPropertiesInfo &info, Prompter &prompter)
{
    FileReader file;
    std::string error;
    if (!file.open(path, error)) {
        prompter.show(PromptIcon::Error, formatText(msg::kFileCouldNotBeOpened, error.c_str()));
        return false;
    }
    // Whatever the file lacks of its header reads as zeros: empty texts and zero numbers.
    std::vector<std::uint8_t> header(kReadingFileHeaderSize, 0);
    file.read(header);
    ByteReader reader(header);
    const ReadingFileHeaderBlock block = readReadingFileHeaderBlock(reader);
    info.fileVersion = block.fileVersion;
    if (info.fileVersion != 4.0f && info.fileVersion != 5.0f) {
        prompter.show(PromptIcon::Information,
                      formatText(msg::kVersionNotSupported, static_cast<double>(info.fileVersion), 5.0));
        return false;
    }
    info.formatVersion = block.header.version;
    info.readingCount = block.header.readingCount;
    info.downloadDate = formatDate(block.header.downloadDate);
    info.serialNo = textUpToNul(block.analyzerInfo);
    info.cpuVersion = textUpToNul(std::span(reinterpret_cast<const std::uint8_t *>(block.versionText.data()),
                                            block.versionText.size()));
    return true;
}

std::string ShortFileNameForProperties(const std::string &path)
{
    if (path.size() <= kShownPathLength)
        return path;
    const auto first = path.find('/');
    const auto second = first == std::string::npos ? std::string::npos : path.find('/', first + 1);
    const auto last = path.rfind('/');
    // With fewer than two '/' there is nowhere to cut, so even a path over 30 characters comes
    // back whole.
    if (second == std::string::npos)
        return path; // no second separator to cut at
    // For example, "/home/user/data/reports/file.rdg" (32 characters) has second = 5 and last =
    // 23, giving "/home/.../file.rdg".
    return path.substr(0, second) + "/..." + path.substr(last);
}
