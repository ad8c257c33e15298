/*
 * Renders a library as C source text or as CSV, and writes either one through an AtomicFile. Both
 * formatters start with the version line, then walk the alloys in index order. For each element
 * within the bounded count, they emit the super-alloy value, or the minimum and maximum converted
 * from hundredths to percent. After that come the reserved field (normal and additional only) and
 * the sources. Both use CR LF line ends.
 */
#include "vdtl/library_export.h"

#include "common/atomic_file.h"
#include "common/paths.h"
#include "common/prompter.h"
#include "common/text.h"
#include "vdtl/alloy_library.h"
#include "vdtl/messages.h"


namespace {
// The sources of an export row: "0" for none, else the names of the set bits.
std::string exportSources(std::uint8_t sources)
{
    // A zero byte exports as "0" rather than an empty field.
    return sources == 0 ? std::string("0") : sourceBitsText(sources);
}

double percentOf(std::int16_t hundredths)
{
    // Stored hundredths become percent, e.g. 1234 gives 12.34.
    return hundredths / 100.0;
}

std::string versionLine(const AlloyLibraryEntry &library)
{
    return "Library version  = " + versionText(library.tag) + "\r\n\r\n";
}

std::string symbolOf(const AlloyLibraryEntry &library, int slot)
{
    return fixedFieldText(library.header.symbols[static_cast<std::size_t>(slot)]);
}
} // namespace

std::string formatSourceText(const AlloyLibraryEntry &library)
{
    const bool super = library.kind == LibraryKind::SuperAlloy;
    const int alloys = library.alloyCount();
    // The same count bounds both the symbol header and each row, so the columns line up.
    const int elements = boundedElementCount(library.header);
    std::string out = versionLine(library);
    out += formatText("#define NALLOY\t%d\r\n\r\n", alloys);
    out += "ALLOY_STRUCT AlloyLib[NALLOY] =\r\n{\r\n";
    out += "/*Index\tAlloy Name\t\t";
    for (int e = 0; e < elements; ++e)
        out += symbolOf(library, e) + "\t\t";
    out += "*/\r\n";
    for (int i = 0; i < alloys; ++i) {
        const auto a = static_cast<std::size_t>(i);
        const std::string quoted = "\"" + library.alloyName(i) + "\"";
        // The row index goes into a C comment, and the quoted name is left-aligned to a width of
        // 15.
        out += formatText("\r\n/*%d*/\t{%-15s,\t", i, quoted.c_str());
        for (int e = 0; e < elements; ++e) {
            const auto s = static_cast<std::size_t>(e);
            if (super)
                out += formatText("%.2f,\t", static_cast<double>(library.superAlloys[a].values[s]));
            else
                out += formatText("%.2f,\t%.2f,\t", percentOf(library.alloys[a].elements[s].min),
                                  percentOf(library.alloys[a].elements[s].max));
        }
        if (!super)
            out += formatText("%d,\t", library.alloys[a].reserved);
        // Every row, the last included, ends in "},", which a C initializer list accepts.
        out += exportSources(super ? library.superAlloys[a].sources : library.alloys[a].sources) + "},";
    }
    out += "\r\n};";
    return out;
}

std::string formatCsvText(const AlloyLibraryEntry &library)
{
    const bool super = library.kind == LibraryKind::SuperAlloy;
    const int alloys = library.alloyCount();
    const int elements = boundedElementCount(library.header);
    std::string out = versionLine(library);
    out += formatText("Number of Alloys = %d\r\n", alloys);
    out += "\r\n\r\n";
    out += "Index,Alloy Name,";
    for (int e = 0; e < elements; ++e)
        out += symbolOf(library, e) + (super ? "," : ",,");
    out += "\r\n";
    if (!super) {
        // The two empty cells sit under Index and Alloy Name, so Min and Max line up under their
        // symbols.
        out += ",,";
        for (int e = 0; e < elements; ++e)
            out += "Min,Max,";
        out += "Reserved,Sources\r\n";
    }
    for (int i = 0; i < alloys; ++i) {
        const auto a = static_cast<std::size_t>(i);
        out += formatText("\r\n%d,", i);
        // Leading blanks of the stored name are removed for the spreadsheet.
        out += trimLeft(library.alloyName(i)) + ",";
        for (int e = 0; e < elements; ++e) {
            const auto s = static_cast<std::size_t>(e);
            if (super)
                out += formatText("%.2f,", static_cast<double>(library.superAlloys[a].values[s]));
            else
                out += formatText("%.2f,%.2f,", percentOf(library.alloys[a].elements[s].min),
                                  percentOf(library.alloys[a].elements[s].max));
        }
        if (!super)
            out += formatText("%d,", library.alloys[a].reserved);
        out += exportSources(super ? library.superAlloys[a].sources : library.alloys[a].sources) + ",";
    }
    return out;
}

bool writeLibraryExport(const std::string &path, const std::string &text, Prompter &prompter)
{
    AtomicFile file(path);
    // An open failure and a write or commit failure each show a warning with the file's error text
    // and return false.
    if (!file.open()) {
        prompter.show(PromptIcon::Warning, msg::kUnableToOpenFile + pathForMessage(path) + "\n" + file.error());
        return false;
    }
    if (!file.write({reinterpret_cast<const std::uint8_t *>(text.data()), text.size()}) || !file.commit()) {
        prompter.show(PromptIcon::Warning, msg::kUnableToWriteFile + pathForMessage(path) + "\n" + file.error());
        return false;
    }
    // The success message comes only after commit has put the complete file in place.
    prompter.show(PromptIcon::Information, pathForMessage(path) + msg::kFileCreated);
    return true;
}
