#pragma once
// Another program's write made certain to land between a document's own look at its file
// and the writer's: the save runs on a thread of its own whose first access check waits
// until `meanwhile` ran. That check is the writer's, as it opens over the existing file (a
// file the user may not write is refused there); nothing a document does before it makes
// one, so the document has already looked at the file and found it as it read it.

#include "common/file_messages.h"
#include "common/paths.h"
#include "common/scripted_prompter.h"
#include "common/text.h"
#include "support/held_read.h"
#include "support/other_program.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include <sys/syscall.h>

inline HeldRead runWritingBeforeTheWriter(const std::function<void()> &meanwhile, const std::function<void()> &save)
{
    std::vector<long> calls = {__NR_faccessat};
#ifdef __NR_faccessat2
    calls.push_back(__NR_faccessat2);
#endif
#ifdef __NR_access
    calls.push_back(__NR_access);
#endif
    return runHoldingACall(calls, [](int) { return true; }, meanwhile, save);
}

// Another program rewrites the file in place with as many bytes, the last one other: on a
// disk that keeps whole seconds, within the second of the read only its bytes tell. The
// bytes it wrote.
inline std::vector<std::uint8_t> rewriteKeepingTheSize(const std::filesystem::path &file)
{
    std::vector<std::uint8_t> theirs = readFileBytes(file);
    if (theirs.empty())
        theirs.push_back(0);
    else
        theirs.back() = static_cast<std::uint8_t>(~theirs.back());
    const std::filesystem::path made = file.parent_path() / ".theirs";
    writeFileBytes(made, theirs);
    runOtherProgram("cat " + shellQuoted(made.string()) + " > " + shellQuoted(file.string()) + " && rm "
                    + shellQuoted(made.string()));
    return theirs;
}

// A document that has just opened `file` and been changed saves it (`save`, as its window
// does) while another program rewrites the file between the document's own look and the
// writer's: the save asks about it once, answered No, and the file stays as that program
// wrote it. Skips where the system holds no calls.
inline void expectAWriteBeforeTheWriterKept(const std::filesystem::path &file, ScriptedPrompter &prompter,
                                            const std::function<void()> &save)
{
    std::vector<std::uint8_t> theirs;
    prompter.clear();
    prompter.answer(PromptAnswer::No);
    const HeldRead held = runWritingBeforeTheWriter([&] { theirs = rewriteKeepingTheSize(file); }, save);
    if (held == HeldRead::Refused)
        GTEST_SKIP() << "the system gives no notice of a thread's calls";
    ASSERT_EQ(held, HeldRead::Held);
    EXPECT_EQ(readFileBytes(file), theirs) << "the other program's write was replaced";
    EXPECT_EQ(prompter.texts(), std::vector<std::string>{formatText(msg::kWriteOverChangedFile,
                                                                    pathForMessage(file.string()).c_str())});
    EXPECT_TRUE(prompter.unexpected().empty());
}
