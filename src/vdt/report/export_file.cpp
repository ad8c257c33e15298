#include "vdt/report/export_file.h"

#include "common/paths.h"
#include "common/prompter.h"
#include "common/text.h"
#include "vdt/report/messages.h"

#include <cerrno>
#include <cstring>
#include <algorithm>
#include <filesystem>

namespace {
// Texts are written in blocks of about this size: few system calls, little memory.
constexpr std::size_t kFlushSize = 256 << 10;

const char *openErrorLabel(int errorNumber, const std::string &path)
{
    if (errorNumber == ENOENT) {
        // The file itself is missing only when its folder is there.
        std::error_code ec;
        const auto folder = std::filesystem::path(path).parent_path();
        return folder.empty() || std::filesystem::is_directory(folder, ec) ? msg::kFileNotFoundLabel
                                                                           : msg::kFilePathNotFoundLabel;
    }
    if (errorNumber == ETXTBSY || errorNumber == EBUSY)
        return msg::kSharingViolationLabel;
    return msg::kError;
}
} // namespace

void ShowFileOpenError(Prompter &prompter, int errorNumber, const std::string &path)
{
    prompter.show(PromptIcon::None,
                  formatText(msg::kFileCouldntBeOpened, pathForMessage(path).c_str(), openErrorLabel(errorNumber, path),
                             errorNumber, std::strerror(errorNumber)));
}

ExportFile::ExportFile(std::string path, Prompter &prompter)
    : m_path(std::move(path)), m_prompter(prompter), m_file(m_path)
{
}

ExportFile::Created ExportFile::create()
{
    std::error_code ec;
    const bool exists = std::filesystem::exists(std::filesystem::symlink_status(m_path, ec));
    if (exists) {
        Prompt question;
        question.icon = PromptIcon::Question;
        question.buttons = PromptButtons::YesNo;
        question.text = std::string(msg::kOverwriteQuestionStart) + pathForMessage(m_path) + msg::kOverwriteQuestionEnd;
        question.caption = pathForMessage(m_path);
        if (m_prompter.ask(question) != PromptAnswer::Yes)
            return Created::Declined;
    }
    if (!m_file.open())
        return exists ? Created::ReplaceFailed : Created::Failed;
    grow(kFlushSize + kFlushSize / 4);
    return Created::Yes;
}

void ExportFile::grow(std::size_t n)
{
    const std::size_t capacity = std::max(m_size + n, 2 * m_capacity);
    auto data = std::make_unique_for_overwrite<char[]>(capacity);
    if (m_size != 0)
        std::memcpy(data.get(), m_data.get(), m_size);
    m_data = std::move(data);
    m_capacity = capacity;
}

void ExportFile::append(std::string_view text)
{
    char *at = room(text.size());
    std::memcpy(at, text.data(), text.size());
    advance(at + text.size());
}

bool ExportFile::flush()
{
    if (m_failed)
        return false;
    if (!m_file.write({reinterpret_cast<const std::uint8_t *>(m_data.get()), m_size}))
        return reportWriteFailure();
    m_size = 0;
    return true;
}

bool ExportFile::flushIfFull()
{
    return m_size < kFlushSize || flush();
}

bool ExportFile::commit()
{
    if (!flush())
        return false;
    if (!m_file.commit())
        return reportWriteFailure();
    return true;
}

bool ExportFile::reportWriteFailure()
{
    m_failed = true;
    m_prompter.show(PromptIcon::Error,
                    formatText(msg::kExportNotWritten, pathForMessage(m_path).c_str(), m_file.error().c_str()));
    m_file.discard();
    return false;
}
