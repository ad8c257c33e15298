#pragma once
// A user-mode dialog model for tests: a start-up folder holding the shipped element-name
// table, settings in memory, answers from a script (which, once given a port, restore its
// time-outs after every prompt), and the stand-in calibration library at hand.

#include "common/memory_profile.h"
#include "link/link_test_support.h"
#include "support/temp_dir.h"
#include "vdt/calib/user_mode_config.h"

#include <filesystem>
#include <string>

struct UserModeConfigFixture {
    TempDir startup;
    MemoryProfile profile;
    RestoringPrompter prompter; // hands the port its next time-out scale once it is set
    CUserModeConfig config{profile, prompter, startup.path().string()};

    explicit UserModeConfigFixture(bool withElementNames = true)
    {
        if (withElementNames)
            std::filesystem::copy_file(ELEMENT_NAMES_FILE, startup.file("elementNames.h"));
        config.OnInitDialog();
    }

    // Loads the stand-in through the dialog's Load and picks a base mode and source.
    void loadStandIn(const char *baseMode = "STD_PAINT_MODE", const char *source = "AM241",
                     const char *path = STANDIN_CALIBRATION_V5)
    {
        config.OnLoadDllChosen(path);
        selectSource(source);
        selectBaseMode(baseMode);
    }
    void selectSource(const std::string &name) { config.SelectSource(config.m_Sources.findExact(name)); }
    void selectBaseMode(const std::string &name) { config.SelectBaseMode(config.m_BaseModes.findExact(name)); }
    void setRow(int row, const std::string &text, const std::string &source = {})
    {
        auto &r = config.m_Rows[std::size_t(row)];
        r.setText(text);
        if (!source.empty())
            r.sources.select(r.sources.findExact(source));
    }
};
