/*
 * Reads a reference file into records, one per line, and answers lookups by sample name and
 * element symbol. Load takes the file path from the profile through ReferencePath at every call,
 * reads the whole file and hands each line to ParseLine until an empty line. ParseLine places each
 * value at the index its symbol has in the column list, so SetColumns must come first. Records are
 * only ever appended, so a second Load adds to those already held, and Lookup returns the first
 * record with the name.
 */
#include "vdt/calib/calfactor_file.h"

#include "common/atomic_file.h"
#include "common/paths.h"
#include "common/profile.h"
#include "common/prompter.h"
#include "common/text.h"
#include "vdt/calib/messages.h"

#include <filesystem>
#include <sstream>

namespace {

// Returned both by a failed Load and by a Lookup that finds no record with the name.
constexpr int kLoadFailed = 201;

struct SourceSetting {
    const char *value;
    const char *defaultName;
};
// Indexed by source number, so the order must follow the Source enum: 0 general, 1 customer.
constexpr SourceSetting kSources[] = {{"Calfile", msg::kCalfactorReferenceFile},
                                      {"HalbrookCalfile", msg::kCustomerReferenceFile}};

} // namespace

CCalfactorFile::CCalfactorFile(const Profile &profile, Prompter &prompter, std::string startupFolder)
    : m_Profile(profile), m_Prompter(prompter), m_strStartupFolder(std::move(startupFolder))
{
}

std::string CCalfactorFile::ReferencePath(int source) const
{
    if (source != kGeneral && source != kCustomer)
        return {};
    const SourceSetting &setting = kSources[source];
    return m_Profile.getString("Internal", setting.value, m_strStartupFolder + "/" + setting.defaultName);
}

int CCalfactorFile::Load(int source)
{
    // An unknown source warns here and then gets an empty path below, so it shows a second message
    // and returns 201.
    if (source != kGeneral && source != kCustomer)
        m_Prompter.show(PromptIcon::Warning, msg::kUnexpectedCase);
    const std::string path = ReferencePath(source);
    if (path.empty()) {
        m_Prompter.show(PromptIcon::Warning, msg::kSourceCalfileNotLoaded);
        return kLoadFailed;
    }
    // A folder, a FIFO or a device is refused at once, never waited on.
    std::string contents;
    std::string error;
    if (!readWholeFile(path, contents, error)) {
        m_Prompter.show(PromptIcon::Warning, formatText(msg::kUnableToOpenFile, pathForMessage(path).c_str()));
        return kLoadFailed;
    }
    std::istringstream in(contents);
    std::string line;
    while (readTextLine(in, line)) {
        // An empty line ends the load; no line after it is read.
        if (line.empty())
            break;
        // A failing line stops the load, and the records of the lines before it stay.
        if (!ParseLine(line, path))
            return kLoadFailed;
    }
    return 0;
}

bool CCalfactorFile::ParseLine(const std::string &line, const std::string &path)
{
    CALFACTOR_RECORD record;
    // A line without a comma still becomes a record, with an empty name and all values 0.
    const auto nameEnd = line.find(',');
    if (nameEnd != std::string::npos) {
        record.name = line.substr(0, nameEnd);
        // Each piece runs from just after one comma up to and including the next; the
        // text after the line's last comma is not a piece.
        std::size_t start = nameEnd + 1;
        for (auto end = line.find(',', start); end != std::string::npos; end = line.find(',', start)) {
            // For "name,Fe=70.2,Cr=18.1," the pieces are "Fe=70.2," and "Cr=18.1,", each still
            // ending in its comma.
            const std::string piece = line.substr(start, end - start + 1);
            start = end + 1;
            const auto equals = piece.find('=');
            if (equals == std::string::npos)
                continue;
            const std::string symbol = piece.substr(0, equals);
            const int column = m_Columns.Find(symbol);
            if (column < 0)
                continue;
            // Returning here skips the push_back, so the record of the offending line is dropped,
            // together with the values it had already collected.
            if (column >= kCalfactorValues) {
                m_Prompter.show(PromptIcon::Warning,
                                formatText(msg::kCalfileColumnBeyondSlots, pathForMessage(path).c_str(),
                                           symbol.c_str(), column + 1, kCalfactorValues));
                return false;
            }
            // A symbol given twice in one line keeps its later value.
            record.values[std::size_t(column)] =
                static_cast<float>(textToDouble(std::string_view(piece).substr(equals + 1)));
        }
    }
    m_Records.push_back(std::move(record));
    return true;
}

int CCalfactorFile::Lookup(const std::string &sample, const std::string &symbol, float &value) const
{
    const int column = m_Columns.Find(symbol);
    if (column < 0) {
        m_Prompter.show(PromptIcon::Warning, formatText(msg::kNotFoundInCalfile, symbol.c_str()));
        return 0;
    }
    // Records whose name repeats an earlier one are never reached.
    for (const CALFACTOR_RECORD &record : m_Records) {
        if (record.name != sample)
            continue;
        // A column without a slot was given no value by any line that loaded.
        value = column < kCalfactorValues ? record.values[std::size_t(column)] : 0.0f;
        return 0;
    }
    value = 0.0f;
    return kLoadFailed;
}
