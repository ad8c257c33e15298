// The calibration tools' files typed as a FIFO nobody writes to: each is refused at once
// with its own message, and nothing waits on the FIFO.

#include "calib_test_support.h"

#include "support/fifo.h"
#include "vdt/calib/calfactor_file.h"
#include "vdt/calib/element_names.h"

#include <gtest/gtest.h>

TEST(CalibSpecialFiles, AFifoIsRefusedAtOnceWhereAFileIsRead)
{
    UserModeConfigFixture f;
    const auto fifo = f.startup.file("typed.txt");
    makeFifo(fifo);
    const std::string path = fifo.string();
    const struct {
        const char *reader;
        std::function<bool()> refuses; // runs the reader on the FIFO
        std::string message;
    } cases[] = {
        {"Equation File > Load", [&] { return f.config.ReadEqnFile(path) == kCheckFailed; },
         "Unable to open '" + path + "' file"},
        {"the reference calibration factors",
         [&] {
             f.profile.setString("Internal", "Calfile", path);
             CCalfactorFile reference(f.profile, f.prompter, f.startup.path().string());
             return reference.Load(CCalfactorFile::kGeneral) != 0;
         },
         "Unable to open '" + path + "' file"},
        {"the element names",
         [&] {
             CElementNameTable table;
             return table.Load(path, "/start", f.prompter) == -1;
         },
         "An Error occured while opening the file '" + path + "'\nPlease make sure this file exist at location "
         "'/start'"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.reader);
        f.prompter.clear();
        bool refused = false;
        ASSERT_TRUE(finishesOnFifo(fifo, [&] { refused = c.refuses(); }));
        EXPECT_TRUE(refused);
        EXPECT_EQ(f.prompter.texts(), std::vector<std::string>{c.message});
    }
}
