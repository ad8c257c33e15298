#include "vdt/report/export_file.h"

#include "common/paths.h"
#include "common/prompter.h"
#include "common/worker_pool.h"
#include "common/text.h"
#include "vdt/report/messages.h"

#include <cerrno>
#include <cstring>
#include <algorithm>
#include <filesystem>
#include <vector>

namespace {
// Texts are written in blocks of about this size: few system calls, and a block the
// program reuses from one export to the next, so it costs no fresh memory.
constexpr std::size_t kFlushSize = std::size_t{1} << 20;
// Room for a row or a cell beyond the block before it is written.
constexpr std::size_t kBlockRoom = kFlushSize + (kFlushSize / 4);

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

TextBuffer::TextBuffer(std::size_t capacity) : m_data(capacity) {}

void TextBuffer::grow(std::size_t n)
{
    ScratchBuffer bigger(std::max(m_size + n, 2 * m_data.size()));
    if (m_size != 0)
        std::memcpy(bigger.data(), m_data.data(), m_size);
    m_data = std::move(bigger);
}

void TextBuffer::append(std::string_view text)
{
    char *at = room(text.size());
    std::memcpy(at, text.data(), text.size());
    advance(at + text.size());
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
    m_text = TextBuffer(kBlockRoom);
    return Created::Yes;
}

bool ExportFile::write(std::string_view text)
{
    if (m_failed)
        return false;
    if (!m_file.write({reinterpret_cast<const std::uint8_t *>(text.data()), text.size()}))
        return reportWriteFailure();
    return true;
}

bool ExportFile::flush()
{
    if (!write(m_text.text()))
        return false;
    m_text.clear();
    m_file.startWriteBack();
    return true;
}

bool ExportFile::flushIfFull()
{
    return m_text.size() < kFlushSize || flush();
}

bool ExportFile::appendPieces(std::span<const TextBuffer> pieces)
{
    for (const TextBuffer &piece : pieces) {
        // A large piece goes to the file as it is, after what was gathered before it.
        if (piece.size() >= kFlushSize / 4) {
            if (!flush() || !write(piece.text()))
                return false;
        } else {
            append(piece.text());
            if (!flushIfFull())
                return false;
        }
    }
    return true;
}

bool ExportFile::appendInParallel(std::size_t count, std::size_t perPiece,
                                  const std::function<void(std::size_t, std::size_t, TextBuffer &)> &format,
                                  const std::function<void(std::size_t, std::size_t)> &written)
{
    WorkerPool &pool = WorkerPool::shared();
    perPiece = std::max<std::size_t>(perPiece, 1);
    const std::size_t pieces = (count + perPiece - 1) / perPiece;
    // Pieces are made ahead, up to two for each thread, and written in their order.
    const std::size_t slots = std::min(pieces, 2 * (pool.threadCount() + 1));
    // Each buffer on cache lines of its own: the threads move their buffers' ends for
    // every few bytes they write, and buffers sharing a line would make the line bounce
    // between the threads' caches at each move.
    struct alignas(64) Buffer {
        TextBuffer text{kFlushSize / 4};
    };
    std::vector<Buffer> buffers(slots);
    std::vector<WorkerPool::JobHandle> jobs(slots);
    const auto firstOf = [perPiece](std::size_t piece) { return piece * perPiece; };
    const auto endOf = [perPiece, count](std::size_t piece) { return std::min(count, (piece + 1) * perPiece); };
    const auto start = [&](std::size_t piece) {
        TextBuffer &out = buffers[piece % slots].text;
        jobs[piece % slots] = pool.start([&out, &format, first = firstOf(piece), end = endOf(piece)] {
            out.clear();
            format(first, end, out);
        });
    };
    // However this ends, no piece is still being made into its buffer afterwards.
    struct WaitForAll {
        WorkerPool &pool;
        std::vector<WorkerPool::JobHandle> &jobs;
        ~WaitForAll()
        {
            for (const auto &job : jobs)
                if (job) {
                    try {
                        pool.wait(job);
                    } catch (...) {
                    }
                }
        }
    } waitForAll{pool, jobs};

    std::size_t started = 0;
    while (started < slots)
        start(started++);
    for (std::size_t piece = 0; piece < pieces; ++piece) {
        WorkerPool::JobHandle &job = jobs[piece % slots];
        pool.wait(job); // made here when no thread has taken it yet
        job.reset();
        if (!appendPieces({&buffers[piece % slots].text, 1}))
            return false;
        if (written)
            written(firstOf(piece), endOf(piece));
        if (started < pieces)
            start(started++);
    }
    return true;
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
