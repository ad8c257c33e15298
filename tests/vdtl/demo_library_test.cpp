// The demo writer that `make run-vdtl` runs before every start, run as the script runs it:
// a demo library the user changed and saved is still the user's at the next run.

#include "common/scripted_prompter.h"
#include "support/child_program.h"
#include "support/temp_dir.h"
#include "vdtl/alloy_library.h"

#include <gtest/gtest.h>

#include <fstream>

namespace {

std::string fileText(const std::filesystem::path &path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Runs the demo writer on the folder: its exit status and what it said on stderr.
std::pair<int, std::string> runDemoWriter(const std::filesystem::path &folder)
{
    ChildProgram writer(VDTL_MAKE_DEMO_PROGRAM, {folder.string()});
    const int status = writer.end();
    return {status, writer.allStderr()};
}

} // namespace

TEST(DemoWriter, KeepsADemoLibraryTheUserChangedAndWritesAMissingOneAgain)
{
    TempDir folder;
    ASSERT_EQ(runDemoWriter(folder.path()), (std::pair<int, std::string>{0, ""}));
    const auto steels = folder.file("Steels.alb");
    const std::string coppers = fileText(folder.file("Coppers.clb"));

    // The user sets Cr min of 316 to 16.70 and saves, and deletes the pre-4.0 library.
    ScriptedPrompter prompter;
    CVDTlAlloyLibrary library(prompter);
    ASSERT_TRUE(library.OpenLibrary(steels.string(), "alb"));
    const int alloy = library.FindAlloy("316");
    const int cr = library.FindElement("Cr");
    ASSERT_GE(alloy, 0);
    ASSERT_GE(cr, 0);
    ASSERT_EQ(library.GetAlloy(alloy).elements[std::size_t(cr)].min, 1600);
    ASSERT_TRUE(library.SetElementValue(alloy, cr, 0, 1670, 0.0f));
    ASSERT_TRUE(library.StoreFile(steels.string()));
    const std::string saved = fileText(steels);
    std::filesystem::remove(folder.file("OldSteels.alb"));

    const auto [status, said] = runDemoWriter(folder.path());
    EXPECT_EQ(status, 0);
    EXPECT_EQ(said, "vdtl-make-demo: " + steels.string() +
                        " was changed since the demo wrote it and is kept as it is\n");
    EXPECT_TRUE(fileText(steels) == saved) << "the saved edit was written over";
    CVDTlAlloyLibrary reopened(prompter);
    ASSERT_TRUE(reopened.OpenLibrary(steels.string(), "alb"));
    EXPECT_EQ(reopened.GetAlloy(alloy).elements[std::size_t(cr)].min, 1670);
    EXPECT_TRUE(fileText(folder.file("Coppers.clb")) == coppers);
    EXPECT_TRUE(std::filesystem::exists(folder.file("OldSteels.alb")));
    EXPECT_TRUE(prompter.prompts().empty());
}
