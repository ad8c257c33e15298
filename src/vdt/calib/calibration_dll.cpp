/*
 * Loads a calibration library and reads the analyzer's tables out of its memory. Load checks the
 * path, finds both exports, stores the table count and pointer and then checks the information
 * block through GetTable. The size of that block decides the version, and the version decides the
 * record size for element names. GetTable refuses indexes outside the stored count. Serial number,
 * source list and element names are all read through it, so without a loaded library each of them
 * sees an empty block.
 */
#include "vdt/calib/calibration_dll.h"

#include "common/byte_reader.h"
#include "common/paths.h"
#include "common/prompter.h"
#include "common/read_only_file.h"
#include "common/text.h"
#include "readings/mode_names.h"
#include "vdt/calib/messages.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <initializer_list>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// One group of modes and the table index for each kind of source name.
struct TableRow {
    std::initializer_list<int> modes;
    int am, cd, fe, other;
};

// Table index by mode and source. Where the source decides, AM is tested first, then CD,
// then FE; "other" (XRTUBE among them) falls to the AM table for the two filter modes and
// to the CD table everywhere else.
const TableRow kTableRows[] = {
    {{STD_PAINT_MODE, STD_SPECT_MODE, KL_SPECT_MODE}, 24, 24, 24, 24},
    {{TEACH_MODE, MATCH_MODE, SUPER_TEACH_MODE, SUPER_MATCH_MODE}, 97, 97, 97, 97},
    {{BULK_MODE}, 11, 12, 13, 12},
    {{FILTER_37_MODE, FILTER_25_MODE}, 21, 22, 23, 21},
    {{FILTER_TSP_MODE, FILTER_STD_MODE, FILTER_USER_MODE}, 15, 16, 17, 16},
    {{FILTER_WIPE_MODE}, 18, 19, 20, 19},
    {{ALLOYCUZN_MODE, AM_ALLOYCUZN_MODE, XRT_ALLOYCUZN_MODE}, 6, 6, 6, 6},
    {{ALLOYTAHF_MODE, AM_ALLOYTAHF_MODE, XRT_ALLOYTAHF_MODE}, 7, 7, 7, 7},
    {{FPBULKCUZN_MODE, XRT_FPBULKCUZN_MODE, AM_FPBULKCUZN_MODE}, 9, 9, 9, 9},
    {{FPBULKTAHF_MODE, XRT_FPBULKTAHF_MODE, AM_FPBULKTAHF_MODE}, 10, 10, 10, 10},
    {{PMALLOY_MODE, FPBULKPM_MODE}, 8, 8, 8, 8},
    {{SUPER_PREC_TEACH_MODE, SUPER_PREC_MATCH_MODE}, 164, 164, 164, 164},
    {{CD_IN_PLASTIC_PVC_MODE, CD_IN_PLASTIC_ABS_MODE}, 14, 14, 14, 14},
    {{USER_MODE1}, 109, 110, 111, 110},
    {{USER_MODE2}, 112, 113, 114, 113},
    {{USER_MODE3}, 115, 116, 117, 116},
    {{USER_MODE4}, 118, 119, 120, 119},
};

struct SourceName {
    std::int32_t bit;
    const char *name;
};
// The order of this array is the order GetSourceList appends the names.
constexpr SourceName kSourceOrder[] = {{AMONLY, "AMONLY"}, {AM241, "AM241"}, {XRTUBE, "XRTUBE"},
                                       {CD109, "CD109"},   {FE55, "FE55"},   {XRTUBE2, "XRTUBE2"}};

// The errno of the first step that fails to read the file: open, or the loader refusing
// what it read (not a shared object of this system).
int loadErrorCode(const std::string &path)
{
    // The loader has already failed here, so an open that succeeds means the content was refused.
    const int fd = openRegularForReading(path);
    if (fd < 0)
        return errno;
    ::close(fd);
    return ENOEXEC;
}

} // namespace

int CCalibrationDll::Load(const std::string &path, Prompter &prompter)
{
    const std::string shown = pathForMessage(path);
    // Returns 0, yet the library already loaded stays in use.
    if (IsLoaded()) {
        prompter.show(PromptIcon::Warning, formatText(msg::kDllAlreadyOpen, shown.c_str()));
        return 0;
    }
    if (!CheckLibraryFile(path, prompter))
        return 0;
    std::string loaderError;
    if (!m_Module.load(path, loaderError)) {
        // The loader's own text goes only to stderr; the prompt shows just a numeric code.
        std::fprintf(stderr, "vdt: calibration library %s: %s\n", path.c_str(), loaderError.c_str());
        prompter.show(PromptIcon::Warning, formatText(msg::kDllCouldNotBeOpened, shown.c_str(), loadErrorCode(path)));
        return 0;
    }

    auto tableSize = reinterpret_cast<GetArrayTableSizeFunction>(m_Module.symbol(kGetArrayTableSizeExport));
    auto table = reinterpret_cast<GetArrayTableFunction>(m_Module.symbol(kGetArrayTableExport));
    // The message names one missing export: GetArrayTable when only it is absent, otherwise
    // GetArrayTableSize.
    if (!tableSize || !table) {
        prompter.show(PromptIcon::Warning, formatText(msg::kDllMissingExport, shown.c_str(),
                                                      tableSize ? kGetArrayTableExport : kGetArrayTableSizeExport));
        m_Module.unload();
        return 0;
    }
    // The count and pointer are stored before GetTable is called, because GetTable bounds-checks
    // against them.
    m_nTableCount = tableSize();
    m_pTable = table();
    const auto info = GetTable(kInformationBlockEntry);
    // The minimum is 84 + 4 = 88 bytes. A library with one entry or less, or with a null entry 1,
    // gives an empty span and is refused.
    if (!m_pTable || info.size() < kInformationBlockMinSize) {
        prompter.show(PromptIcon::Warning, formatText(msg::kDllInfoBlockTooShort, shown.c_str()));
        m_Module.unload();
        m_pTable = nullptr;
        m_nTableCount = 0;
        return 0;
    }
    // Only exactly 100 bytes means version 4; 88, 300 or any other size of 88 or more means
    // version 5.
    m_nVersion = info.size() == kInformationBlockSizeV4 ? 4 : 5;
    m_strPath = path;
    return 1;
}

bool CCalibrationDll::CheckLibraryFile(const std::string &path, Prompter &prompter)
{
    const std::string shown = pathForMessage(path);
    if (path.empty() || path.front() != '/') {
        prompter.show(PromptIcon::Warning, formatText(msg::kDllPathNotAbsolute, shown.c_str()));
        return false;
    }
    struct stat status {};
    // stat follows symbolic links, so the checks apply to the file a link points to.
    if (::stat(path.c_str(), &status) != 0) {
        prompter.show(PromptIcon::Warning, formatText(msg::kDllModuleNotFound, shown.c_str(), errno));
        return false;
    }
    if (!S_ISREG(status.st_mode)) {
        // A directory reports EISDIR; a FIFO, device or socket reports ENOEXEC.
        const int code = S_ISDIR(status.st_mode) ? EISDIR : ENOEXEC;
        prompter.show(PromptIcon::Warning, formatText(msg::kDllCouldNotBeOpened, shown.c_str(), code));
        return false;
    }
    return true;
}

int CCalibrationDll::Free()
{
    // When unloading fails, the table pointer and path stay, so the library remains usable; the
    // result is 1 either way.
    if (IsLoaded() && m_Module.unload()) {
        m_pTable = nullptr;
        m_nTableCount = 0;
        m_strPath.clear();
    }
    return 1;
}

void CCalibrationDll::swap(CCalibrationDll &other) noexcept
{
    m_Module.swap(other.m_Module);
    std::swap(m_pTable, other.m_pTable);
    std::swap(m_strPath, other.m_strPath);
    std::swap(m_nVersion, other.m_nVersion);
    std::swap(m_nTableCount, other.m_nTableCount);
}

std::span<const std::uint8_t> CCalibrationDll::GetTable(int index) const
{
    if (!IsLoaded() || !m_pTable || index < 0 || index >= m_nTableCount)
        return {};
    const ARRAY_TABLE_ENTRY &entry = m_pTable[index];
    // A null data pointer or a negative size gives an empty span instead of a view into the
    // library's memory.
    if (!entry.data || entry.size < 0)
        return {};
    return {static_cast<const std::uint8_t *>(entry.data), static_cast<std::size_t>(entry.size)};
}

int CCalibrationDll::GetSerialNumber(std::string &text) const
{
    const auto info = GetTable(kInformationBlockEntry);
    ByteReader r(info);
    // text is replaced, and the result is 0 even with no library loaded.
    text = r.fixedText(info.size());
    return 0;
}

int CCalibrationDll::GetSourceList(std::string &text) const
{
    std::uint32_t flags = 0;
    // Names are appended and text is not cleared first, so callers get a leading comma before the
    // first name.
    readU32At(GetTable(kInformationBlockEntry), kSourceFlagsOffset, flags);
    for (const auto &source : kSourceOrder)
        if (flags & static_cast<std::uint32_t>(source.bit))
            text += std::string(",") + source.name;
    return 0;
}

int calibrationTableIndex(int modeId, const std::string &source)
{
    // The first row listing the mode decides. For BULK_MODE, "CD109" gives 12, "FE55" gives 13,
    // and "XRTUBE" falls to "other", also 12. For FILTER_37_MODE, "XRTUBE" gives 21. Source names
    // are compared exactly, case included.
    for (const auto &row : kTableRows) {
        for (const int mode : row.modes) {
            if (mode != modeId)
                continue;
            if (source == "AM241" || source == "AMONLY")
                return row.am;
            if (source == "CD109")
                return row.cd;
            if (source == "FE55" || source == "XRTUBE2")
                return row.fe;
            return row.other;
        }
    }
    return -1;
}

int CCalibrationDll::GetTableIndex(int modeId, const std::string &source, Prompter &prompter) const
{
    const int index = calibrationTableIndex(modeId, source);
    if (index < 0)
        prompter.show(PromptIcon::Warning, formatText(msg::kUnsupportedMode, modeId));
    return index;
}

int CCalibrationDll::GetElementNames(int modeId, const std::string &source, CStringArrayEx &names,
                                     Prompter &prompter) const
{
    if (!IsLoaded())
        return -1;
    // The names are cleared before the mode is checked, so an unsupported mode returns 0 with an
    // empty list.
    names.clear();
    const int index = GetTableIndex(modeId, source, prompter);
    if (index < 0)
        return 0;
    const auto table = GetTable(index);
    // Records are 44 bytes for version 4 and 48 for version 5.
    const std::size_t recordSize = static_cast<std::size_t>(GetRecordSize(m_nVersion));
    ByteReader r(table);
    // The division truncates: a 100-byte table with 48-byte records gives 2 records, and the last
    // 4 bytes are ignored.
    for (std::size_t i = 0; i < table.size() / recordSize; ++i) {
        const std::string name = r.fixedText(recordSize);
        // Empty slots are skipped, so a name's position in the list need not match its record
        // index.
        if (!name.empty())
            names.push_back(name);
    }
    return 0;
}
