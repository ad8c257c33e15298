/*
 * Loads and saves the .vdf model for the editor, and can write unsaved changes into a numbered
 * file beside it. Load records the bytes it read in a WatchedFile before parsing, so a later Save
 * through saveDocumentFile can notice changes made from outside. Load failures are shown through
 * the Prompter, and a LoadResult says which kind occurred. KeepBeside looks for the first free
 * "unsaved" name, numbers 1 to 99, and writes there without asking.
 */
#include "vdtr/barcode_file.h"

#include "common/atomic_file.h"
#include "common/document_save.h"
#include "common/marked_name.h"
#include "common/prompter.h"
#include "vdtr/messages.h"

#include <cerrno>
#include <filesystem>

namespace {

constexpr const char *kUnsavedMark = "unsaved";
// More kept files beside one file than anyone would look through.
constexpr int kMaxKeptNames = 99;

std::filesystem::path keptName(const std::filesystem::path &opened, int n)
{
    // A bare file name has no parent path, so the kept file goes into the current folder.
    const std::filesystem::path folder = opened.has_parent_path() ? opened.parent_path() : ".";
    return markedName(folder, opened.filename(), kUnsavedMark, n);
}

bool isTaken(const std::filesystem::path &name)
{
    std::error_code error;
    // Any status other than not_found counts as taken, including a dangling link and a failed
    // lookup.
    return std::filesystem::symlink_status(name, error).type() != std::filesystem::file_type::not_found;
}

} // namespace

CBarcodeFile::LoadResult CBarcodeFile::Load(const std::string &path)
{
    m_path = path;
    // The model is cleared first, so a failed read never leaves the previous file's modes in
    // place.
    m_file = VdfFile();
    std::string contents;
    std::string error;
    const bool read = readWholeFile(path, contents, error);
    const auto bytes = std::span(reinterpret_cast<const std::uint8_t *>(contents.data()), contents.size());
    // Each editor holds a copy of its own: another editor's save is a change for it.
    m_watched.Remember(path, bytes, WatchedFile::Sharing::None);
    if (!read) {
        m_prompter.show(PromptIcon::None, msg::kInvalidVdfFile);
        return LoadResult::Unreadable;
    }
    switch (readVdfFile(bytes, m_file)) {
    case VdfReadStatus::Ok:
        return LoadResult::Ok;
    case VdfReadStatus::NotVdf:
        m_prompter.show(PromptIcon::None, msg::kNotAnVdtFile);
        return LoadResult::NotVdf;
    case VdfReadStatus::Damaged:
        break;
    }
    m_prompter.show(PromptIcon::None, msg::kInvalidVdfFile);
    return LoadResult::Damaged;
}

bool CBarcodeFile::Save()
{
    const std::vector<std::uint8_t> bytes = writeVdfFile(m_file);
    const DocumentSaveResult saved = saveDocumentFile(m_watched, m_path, bytes, m_prompter, {msg::kBarcode});
    if (saved.outcome == DocumentSaved::Failed)
        m_prompter.show(PromptIcon::None, std::string(msg::kErrorOpeningFile) + "\n" + saved.error);
    return saved.outcome == DocumentSaved::Saved;
}

std::optional<std::string> CBarcodeFile::KeepBeside()
{
    const std::filesystem::path opened(m_path);
    int n = 1;
    // Example: when names 1 and 2 already exist, n stops at 3. When all 99 are taken, nothing is
    // written.
    while (n <= kMaxKeptNames && isTaken(keptName(opened, n)))
        ++n;
    if (n > kMaxKeptNames)
        return std::nullopt;
    // Written as a new file of the first free name, and given the name only once whole and
    // only where no file took it meanwhile.
    AtomicFile kept(keptName(opened, n));
    if (!kept.open() || !kept.write(writeVdfFile(m_file)))
        return std::nullopt;
    // Another file may take name n between the scan and this point. EEXIST moves on to the next
    // number, and any other error gives up.
    for (; n <= kMaxKeptNames; ++n) {
        const std::filesystem::path name = keptName(opened, n);
        const int error = kept.keepContentsAs(name);
        if (error == 0)
            return name.string();
        if (error != EEXIST)
            return std::nullopt;
    }
    return std::nullopt;
}
