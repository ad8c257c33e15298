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
    if (!readWholeFile(path, contents, error)) {
        m_prompter.show(PromptIcon::None, msg::kInvalidVdfFile);
        return LoadResult::Unreadable;
    }
    const auto bytes = std::span(reinterpret_cast<const std::uint8_t *>(contents.data()), contents.size());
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
    std::string error;
    if (!writeWholeFile(m_path, writeVdfFile(m_file), error)) {
        m_prompter.show(PromptIcon::None, std::string(msg::kErrorOpeningFile) + "\n" + error);
        return false;
    }
    return true;
}
