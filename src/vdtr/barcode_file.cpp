#include "vdtr/barcode_file.h"

#include "common/atomic_file.h"
#include "common/prompter.h"
#include "vdtr/messages.h"

CBarcodeFile::LoadResult CBarcodeFile::Load(const std::string &path)
{
    m_path = path;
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
    if (!ConfirmWriteOverWatchedFile(m_watched, m_prompter, msg::kBarcode))
        return false;
    const std::vector<std::uint8_t> bytes = writeVdfFile(m_file);
    std::string error;
    if (!writeWholeFile(m_path, bytes, error)) {
        m_prompter.show(PromptIcon::None, std::string(msg::kErrorOpeningFile) + "\n" + error);
        return false;
    }
    m_watched.NoteOwnWrite(m_path, bytes);
    return true;
}
