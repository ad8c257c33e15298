#pragma once
// What the export writers share: the progress they report, their result codes, and the
// output file, which is created only after the user agreed to replace an existing one
// and is written through a temporary file, so a failed or stopped export never leaves
// a half-written file under the chosen name.

#include "common/atomic_file.h"
#include "common/scratch_buffer.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>

class Prompter;

// The export dialog's progress bar; each hook may be empty (no bar).
struct ExportHooks {
    std::function<void(int range)> setRange;          // 0 to range, position 0
    std::function<void()> step;
    std::function<void(std::uint32_t rgb)> setBarColor; // 0x00RRGGBB
    std::function<void()> pump;                         // lets pending window events through
    // Asked by a writer that read the readings from the reading file by its name, once it
    // has read them and before its file takes its name: false writes nothing (the caller
    // has said why: the reading file changed meanwhile).
    std::function<bool()> sourceUnchanged;
};

// The results of the text writers. Every failure has been reported to the user.
inline constexpr int kExportDone = 0;
inline constexpr int kExportDeclined = 111;   // the user would not replace the file
inline constexpr int kExportFailed = 201;
inline constexpr int kExportNotCreated = -1;

// A failed creation or opening of a file: "The file '...' couldn't be opened." with a
// label for the errno and the system's text.
void ShowFileOpenError(Prompter &prompter, int errorNumber, const std::string &path);

// Text gathered in memory, written straight where it goes: room(n) gives space for n
// more bytes at the end, advance(end) keeps what was written there.
class TextBuffer {
public:
    explicit TextBuffer(std::size_t capacity = 0);

    char *room(std::size_t n)
    {
        if (m_data.size() - m_size < n)
            grow(n);
        return m_data.chars() + m_size;
    }
    void advance(const char *end) { m_size = static_cast<std::size_t>(end - m_data.chars()); }
    void append(std::string_view text);
    void append(char c)
    {
        char *at = room(1);
        *at = c;
        advance(at + 1);
    }
    std::string_view text() const { return {m_data.chars(), m_size}; }
    std::size_t size() const { return m_size; }
    void clear() { m_size = 0; }

private:
    void grow(std::size_t n);

    ScratchBuffer m_data;
    std::size_t m_size = 0;
};

class ExportFile {
public:
    enum class Created {
        Yes,
        Declined,      // it exists and the user answered No
        ReplaceFailed, // it exists, the user answered Yes, and no file could be made
        Failed,        // no file could be made
    };

    ExportFile(std::string path, Prompter &prompter);

    // Asks before replacing an existing file, then starts the temporary file.
    Created create();
    int errorCode() const { return m_file.errorCode(); }
    const std::string &path() const { return m_path; }

    // Texts are gathered in one block and written when it is full (see flushIfFull): the
    // writers format straight into it.
    char *room(std::size_t n) { return m_text.room(n); }
    void advance(const char *end) { m_text.advance(end); }
    void append(std::string_view text) { m_text.append(text); }
    void append(char c) { m_text.append(c); }
    // The texts of count items (rows) in their order, after what was gathered. Runs of
    // perPiece items are made on the worker pool, a few at once: format(first, end, out)
    // writes the items first to end - 1 into out, on any thread, reading only what nothing
    // changes meanwhile. written(first, end) runs on the calling thread once those items
    // are in the file. False (reported) when a write failed.
    bool appendInParallel(std::size_t count, std::size_t perPiece,
                          const std::function<void(std::size_t, std::size_t, TextBuffer &)> &format,
                          const std::function<void(std::size_t, std::size_t)> &written);
    // Writes the gathered text once it is large; false (reported) when a write failed.
    bool flushIfFull();
    // Writes the rest and puts the file in place; false (reported) when that failed.
    bool commit();

private:
    bool flush();
    bool write(std::string_view text);
    bool appendPieces(std::span<const TextBuffer> pieces);
    bool reportWriteFailure();

    std::string m_path;
    Prompter &m_prompter;
    AtomicFile m_file;
    TextBuffer m_text;
    bool m_failed = false;
};
