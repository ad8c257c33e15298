#pragma once
// Reads an exported workbook back with the readers users have: openpyxl under the
// system's Python (a strict XML reader) and the spreadsheet program run headless, which
// saves the first sheet as UTF-8 CSV. A test target that includes this defines
// VDT_SYSTEM_PYTHON and VDT_SOFFICE (tests/CMakeLists.txt).

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

// What a command printed; nothing when it could not run or failed.
inline std::optional<std::string> runCommandOutput(const std::string &command)
{
    std::FILE *pipe = ::popen(command.c_str(), "r");
    if (!pipe)
        return std::nullopt;
    std::string out;
    char buffer[4096];
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;)
        out.append(buffer, n);
    return ::pclose(pipe) == 0 ? std::optional<std::string>(out) : std::nullopt;
}

inline std::string shellQuoted(const std::string &text)
{
    std::string q = "'";
    for (const char c : text)
        q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

// Every cell of the first sheet as openpyxl reads it, one line each (UTF-8):
// address|type|value|number format|bold|fill colour, then "width A True" when column A
// was widened. Nothing when openpyxl refused the file.
inline std::optional<std::vector<std::string>> openpyxlCells(const std::filesystem::path &workbook)
{
    const std::string script = R"(
import sys, openpyxl
ws = openpyxl.load_workbook(sys.argv[1]).worksheets[0]
for row in ws.iter_rows():
    for c in row:
        if c.value is None:
            continue
        fill = c.fill.fgColor.rgb if c.fill.fill_type == 'solid' else '-'
        print('|'.join([c.coordinate, c.data_type, str(c.value), c.number_format, 'bold' if c.font.b else '-', str(fill)]))
print('width A', ws.column_dimensions['A'].width > 8)
)";
    const auto out = runCommandOutput(std::string(VDT_SYSTEM_PYTHON) + " -c " + shellQuoted(script) + " " +
                                      shellQuoted(workbook.string()) + " 2>/dev/null");
    if (!out)
        return std::nullopt;
    std::vector<std::string> lines;
    std::istringstream in(*out);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

// The bytes of the first sheet's XML as the workbook's archive lists them; 0 when it cannot
// be read.
inline std::uintmax_t firstSheetBytes(const std::filesystem::path &workbook)
{
    const std::string script = "import sys, zipfile\n"
                               "print(zipfile.ZipFile(sys.argv[1]).getinfo('xl/worksheets/sheet1.xml').file_size)";
    const auto out = runCommandOutput(std::string(VDT_SYSTEM_PYTHON) + " -c " + shellQuoted(script) + " " +
                                      shellQuoted(workbook.string()) + " 2>/dev/null");
    return out ? std::stoull(*out) : 0;
}

// The values of openpyxlCells' lines, each followed by a comma: the cells row by row.
inline std::string cellValues(const std::vector<std::string> &cells)
{
    std::string values;
    for (const std::string &line : cells) {
        const auto type = line.find('|');
        if (type == std::string::npos)
            continue;
        const auto value = line.find('|', type + 1) + 1;
        values += line.substr(value, line.find('|', value) - value) + ",";
    }
    return values;
}

// The first sheet as the spreadsheet program shows its cells, saved as CSV (comma,
// double quotes, UTF-8, lines ending in LF). It runs headless with a profile of its own
// in workFolder and a time limit. Nothing when it failed.
inline std::optional<std::string> spreadsheetCsv(const std::filesystem::path &workbook,
                                                 const std::filesystem::path &workFolder)
{
    const auto out = workFolder / "csv";
    const std::string command = "HOME=" + shellQuoted(workFolder.string()) + " timeout 180 " + VDT_SOFFICE +
                                " --headless --norestore --nolockcheck -env:UserInstallation=file://" +
                                (workFolder / "office-profile").string() +
                                " --convert-to 'csv:Text - txt - csv (StarCalc):44,34,76,1,,1033,false,false,true'"
                                " --outdir " + shellQuoted(out.string()) + " " + shellQuoted(workbook.string()) +
                                " >/dev/null 2>&1";
    if (!runCommandOutput(command))
        return std::nullopt;
    std::ifstream csv(out / (workbook.stem().string() + ".csv"), std::ios::binary);
    if (!csv)
        return std::nullopt;
    return std::string(std::istreambuf_iterator<char>(csv), std::istreambuf_iterator<char>());
}
