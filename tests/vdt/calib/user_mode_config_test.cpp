/*
 * Drives the user-mode equation dialog through its handlers with a fixture that records every
 * prompt and keeps profile settings, then checks the lists it fills, the verification of equation
 * rows and the equation file it writes and reads. Each test builds a fresh UserModeConfigFixture
 * and usually loads the calibration library with loadStandIn. It then calls handlers such as
 * OnLoadDllChosen, OnVerify, WriteEqnFile, OnLoadEqnChosen or OnSaveEqn and compares the
 * prompter's texts with the config's public members. A prompt's answer is set on the prompter
 * before the call that asks, so answer-then-call is the needed order. The file holds name,
 * version, mode, base mode, source and library path, then one "source : equation" line for each
 * row that has text.
 */
#include "calib_test_support.h"
#include "other_program_cases.h"

#include "readings/mode_names.h"
#include "support/coarse_time_disk.h"
#include "support/write_before_the_writer.h"
#include "vdt/calib/messages.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sys/stat.h>

namespace {

// Collects each item's text in list order so a whole list compares in one EXPECT_EQ; an empty list
// gives an empty vector.
std::vector<std::string> texts(const ChoiceList &list)
{
    std::vector<std::string> out;
    for (const auto &item : list.items())
        out.push_back(item.text);
    return out;
}

// Binary mode keeps CRLF line ends exactly as written; a file that cannot be opened reads as an
// empty string because the stream iterator starts at its end.
std::string readText(const std::filesystem::path &path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Binary mode lets each test choose LF or CRLF line ends itself; the temporary stream is
// destroyed, and so flushed and closed, before the next statement runs.
void writeText(const std::filesystem::path &path, const std::string &text)
{
    std::ofstream(path, std::ios::binary) << text;
}

} // namespace

TEST(UserModeConfig, OpensWithItsListsAndWithoutALibrary)
{
    // A fresh fixture has no library loaded: no prompt yet, the four user modes with the first one
    // selected, 24 base modes, no sources and placeholder serial and output-bar texts.
    UserModeConfigFixture f;
    EXPECT_TRUE(f.prompter.texts().empty());
    EXPECT_EQ(texts(f.config.m_Modes),
              (std::vector<std::string>{"USER_MODE1", "USER_MODE2", "USER_MODE3", "USER_MODE4"}));
    EXPECT_EQ(f.config.m_Modes.data(), USER_MODE1);
    EXPECT_EQ(f.config.m_BaseModes.size(), 24);
    EXPECT_EQ(f.config.m_BaseModes.text(), "STD_PAINT_MODE");
    EXPECT_EQ(f.config.m_BaseModes.items().back().text, "USER_MODE4");
    EXPECT_TRUE(f.config.m_Sources.empty());
    EXPECT_EQ(f.config.m_strSerialNumber, "- - - - - -");
    EXPECT_EQ(f.config.m_strOutputBar, "<< Output Message Bar >>");
    // The element-name table is already loaded at construction, before any library.
    EXPECT_EQ(f.config.m_ElementNames.entries().size(), 92u);

    // Verify without a library; a missing element-name table only gives its message.
    f.config.OnVerify();
    EXPECT_EQ(f.prompter.texts(), std::vector<std::string>{"Please open a cal file for verification"});
    UserModeConfigFixture bare(false);
    ASSERT_EQ(bare.prompter.texts().size(), 1u);
    // rfind starting at position 0 can only match at the very start, so this checks that the
    // single message begins with that prefix.
    EXPECT_EQ(bare.prompter.texts()[0].rfind("The  file '", 0), 0u);
}

TEST(UserModeConfig, LoadingTheLibraryFillsSourcesRowsAndElementList)
{
    UserModeConfigFixture f;
    // The profile value must be stored before OnInitDialog, which is where it is read into
    // m_bNoPopups.
    f.profile.setInt("Equations", "PopupMsgs", 1);
    f.config.OnInitDialog();
    EXPECT_TRUE(f.config.m_bNoPopups);
    const std::string path = STANDIN_CALIBRATION_V4;
    f.config.OnLoadDllChosen(path);
    EXPECT_TRUE(f.prompter.texts().empty());
    EXPECT_EQ(f.config.m_strCalFile, path);
    // The stored folder is the chosen path up to its last '/', so "/a/b/lib.so" gives "/a/b".
    EXPECT_EQ(f.profile.getString("Settings", "CalfileFolder", ""), path.substr(0, path.rfind('/')));
    EXPECT_EQ(f.config.m_strSerialNumber, "TEST-0001");
    EXPECT_EQ(texts(f.config.m_Sources), (std::vector<std::string>{"AM241", "XRTUBE", "CD109", "FE55"}));
    EXPECT_EQ(f.config.m_Sources.text(), "AM241");
    std::vector<std::int32_t> bits;
    for (const auto &item : f.config.m_Sources.items())
        bits.push_back(item.data);
    // Each source item carries its bit as item data, in the same order as the texts.
    EXPECT_EQ(bits, (std::vector<std::int32_t>{AM241, XRTUBE, CD109, FE55}));
    for (const auto &row : f.config.m_Rows) {
        EXPECT_EQ(texts(row.sources), texts(f.config.m_Sources));
        EXPECT_EQ(row.sources.selected(), 0);
    }
    EXPECT_EQ(f.config.m_ElementList, (CStringArrayEx{"Pb", "Ti", "Zn", "Ba"}));
    // The element text joins names with ", " and ends in two spaces, as ElementListText does.
    EXPECT_EQ(f.config.m_strElementList, "Pb, Ti, Zn, Ba  ");

    // A library that fails leaves the lists empty and says so on Verify.
    f.config.OnLoadDllChosen(f.startup.file("none.so").string());
    EXPECT_TRUE(f.config.m_Sources.empty());
    EXPECT_TRUE(f.config.m_ElementList.empty());
    EXPECT_TRUE(f.config.m_Rows[3].sources.empty());
    EXPECT_EQ(f.config.m_strSerialNumber, "- - - - - -");
    f.prompter.clear();
    f.config.OnVerify();
    EXPECT_EQ(f.prompter.texts(), std::vector<std::string>{"Please open a cal file for verification"});
}

TEST(UserModeConfig, BaseModesFollowTheSource)
{
    UserModeConfigFixture f;
    f.loadStandIn();
    // Sources add these modes after the 24 common ones; FE55 adds none.
    const std::vector<std::pair<const char *, std::vector<std::string>>> extra = {
        {"AM241", {"AM_ALLOY_MODE", "AM_ALLOYCUZN_MODE", "AM_ALLOYTAHF_MODE", "AM_FPBULKCUZN_MODE", "AM_FPBULKTAHF_MODE"}},
        {"CD109", {"ALLOY_MODE", "ALLOYCUZN_MODE", "ALLOYTAHF_MODE", "FPBULKCUZN_MODE", "FPBULKTAHF_MODE"}},
        {"XRTUBE", {"XRT_ALLOY_MODE", "XRT_ALLOYCUZN_MODE", "XRT_ALLOYTAHF_MODE", "XRT_FPBULKCUZN_MODE",
                    "XRT_FPBULKTAHF_MODE"}},
        {"FE55", {}},
    };
    for (const auto &[source, modes] : extra) {
        f.selectSource(source);
        const auto all = texts(f.config.m_BaseModes);
        // The streamed source name tells which case failed.
        ASSERT_EQ(all.size(), 24 + modes.size()) << source;
        EXPECT_EQ(std::vector<std::string>(all.begin() + 24, all.end()), modes) << source;
    }
    // A mode only CD109 offers falls back to STD_PAINT_MODE when the source changes.
    f.selectSource("CD109");
    f.selectBaseMode("ALLOYCUZN_MODE");
    // Choosing a base mode recomputes the element list for the current source and mode.
    EXPECT_EQ(f.config.m_ElementList, (CStringArrayEx{"Cu", "Zn", "Pb", "Sn", "Fe", "Ni", "Mn", "Bi", "Al"}));
    f.selectSource("FE55");
    // ALLOYCUZN_MODE is not in FE55's list, so the selection falls back to the first base mode.
    EXPECT_EQ(f.config.m_BaseModes.text(), "STD_PAINT_MODE");
    // A mode every source offers stays.
    f.selectBaseMode("BULK_MODE");
    f.selectSource("CD109");
    EXPECT_EQ(f.config.m_BaseModes.text(), "BULK_MODE");

    // A row's source moves the Sources list to the same place and recomputes the names.
    f.config.SelectRowSource(5, 3);
    EXPECT_EQ(f.config.m_Sources.text(), "FE55");
    EXPECT_EQ(f.config.m_ElementList, (CStringArrayEx{"K", "Ca", "Ti", "Cr", "Ba"}));

    // A mode without a table: its message and an empty list, which Verify reports.
    f.selectSource("CD109");
    f.selectBaseMode("ALLOY_MODE");
    EXPECT_TRUE(f.config.m_ElementList.empty());
    EXPECT_EQ(f.prompter.texts(), (std::vector<std::string>{"Unsupported mode [13]"}));
    // With an empty element list, verification stops with its message and row 0 is left uncoloured
    // even though it has text.
    f.setRow(0, "Fe = Ni!");
    f.config.OnVerify();
    EXPECT_EQ(f.prompter.texts().back(), "No elements found for the given mode");
    EXPECT_EQ(f.config.m_strOutputBar, "No elements found for the given mode.");
    EXPECT_FALSE(f.config.m_Rows[0].coloured);
}

TEST(UserModeConfig, ElementListBreaksLongTexts)
{
    // Empty input gives an empty string; a single name still gets the two trailing spaces.
    EXPECT_EQ(CUserModeConfig::ElementListText({}), "");
    EXPECT_EQ(CUserModeConfig::ElementListText({"Fe"}), "Fe  ");
    // Sixty "Ab" names give 59 "Ab, " pieces plus "Ab  ", 240 characters in all.
    CStringArrayEx many(60, "Ab");
    std::string joined;
    for (int i = 0; i < 59; ++i)
        joined += "Ab, ";
    joined += "Ab  ";
    // After the first comma from 115 on, then from 230 on in the text as it then stands.
    const std::string expected = joined.substr(0, 119) + "\r\n" + joined.substr(119, 112) + "\r\n" + joined.substr(231);
    EXPECT_EQ(CUserModeConfig::ElementListText(many), expected);
}

TEST(UserModeConfig, VerifyChecksEveryRowAndCountsThePassed)
{
    UserModeConfigFixture f;
    f.loadStandIn("XRT_ALLOYCUZN_MODE", "XRTUBE");
    f.setRow(0, "Cu = (Fe + Ni) / 2");
    f.setRow(2, "Zn = Pb * 2");
    f.config.OnVerify();
    EXPECT_TRUE(f.prompter.texts().empty());
    EXPECT_EQ(f.config.m_strOutputBar, "Equation Verification Successful");
    // Only rows with text are counted; the empty row 1 adds nothing.
    EXPECT_EQ(f.config.m_Buffer.m_cEquationCount, 2);
    EXPECT_EQ(f.config.m_Buffer.m_nTotalLength, 20u + 16u);
    // A row that passes is coloured, while an empty one is not.
    EXPECT_TRUE(f.config.m_Rows[0].coloured);
    EXPECT_FALSE(f.config.m_Rows[1].coloured);

    // Putting Ti = Fe in row 1 makes verification fail, so the one popup names all the red rows
    // together.
    f.setRow(1, "Ti = Fe");
    f.config.OnVerify();
    EXPECT_EQ(f.prompter.texts(), std::vector<std::string>{"Syntax error(s) found in equation(s).\n\nPlease correct "
                                                           "the equation{s) marked in red"});
    // There is one colour letter for each character of the row text: "Ti = Fe" has seven and "Zn =
    // Pb * 2" eleven.
    EXPECT_EQ(f.config.m_Rows[1].colours.pattern(), "RRRRBBB");
    EXPECT_EQ(f.config.m_Rows[2].colours.pattern(), std::string(11, 'B'));

    // With popups off, VerifyAll still reports the failure but OnVerify shows nothing.
    f.config.m_bNoPopups = true;
    f.prompter.clear();
    EXPECT_EQ(f.config.VerifyAll(), kCheckFailed);
    f.config.OnVerify();
    EXPECT_TRUE(f.prompter.texts().empty());

    // After OnClear no row has text, so verification passes with a zero count and length.
    f.config.OnClear();
    EXPECT_EQ(f.config.VerifyAll(), kCheckPassed);
    EXPECT_EQ(f.config.m_Buffer.m_cEquationCount, 0);
    EXPECT_EQ(f.config.m_Buffer.m_nTotalLength, 0u);
    // OnOK writes m_bNoPopups back to the profile as PopupMsgs 1.
    f.config.OnOK();
    EXPECT_EQ(f.profile.getInt("Equations", "PopupMsgs", 0), 1);
    // OnClose releases the element-name table.
    f.config.OnClose();
    EXPECT_TRUE(f.config.m_ElementNames.entries().empty());
}

TEST(UserModeConfig, EquationFileWrittenAndReadBack)
{
    UserModeConfigFixture f;
    f.loadStandIn("XRT_ALLOYCUZN_MODE", "XRTUBE");
    // Index 2 selects USER_MODE3.
    f.config.m_Modes.select(2);
    f.config.m_strName = "Brass";
    f.config.m_strVersion = "1.05";
    f.setRow(0, "Cu = (Fe + Ni) / 2", "CD109");
    f.setRow(3, "Zn = 2 * (-Pb)", "XRTUBE");
    const auto saved = f.startup.file("brass.EQN");
    // WriteEqnFile returns 0 on success; the name chosen ends in ".EQN", and the file written gets
    // ".eqn" appended to it.
    ASSERT_EQ(f.config.WriteEqnFile(saved.string()), 0);
    const auto written = f.startup.file("brass.EQN.eqn");
    EXPECT_EQ(f.config.m_strEqnFile, written.string());
    // Rows 1 and 2 are empty, so only rows 0 and 3 are written, each as its own source, " : " and
    // its equation.
    EXPECT_EQ(readText(written), std::string("Brass\r\n1.05\r\nUSER_MODE3\r\nXRT_ALLOYCUZN_MODE\r\nXRTUBE\r\n") +
                                     STANDIN_CALIBRATION_V5 + "\r\nCD109 : Cu = (Fe + Ni) / 2\r\nXRTUBE : Zn = 2 * (-Pb)\r\n");

    // Saved again under the name chosen, the file that name now leads to is this one's own:
    // nothing is asked. Another file under the longer name is replaced only when the user
    // says so.
    ASSERT_EQ(f.config.WriteEqnFile(saved.string()), 0);
    EXPECT_TRUE(f.prompter.texts().empty());
    const auto other = f.startup.file("other.EQN");
    writeText(f.startup.file("other.EQN.eqn"), "kept\r\n");
    // The answer must be set before the write that asks; No gives -1 and leaves the other file's
    // bytes as they were.
    f.prompter.answer(PromptAnswer::No);
    EXPECT_EQ(f.config.WriteEqnFile(other.string()), -1);
    EXPECT_EQ(readText(f.startup.file("other.EQN.eqn")), "kept\r\n");
    EXPECT_EQ(f.prompter.texts(), std::vector<std::string>{formatText(
                                      msg::kEqnFileExists, pathForMessage(f.startup.file("other.EQN.eqn")).c_str())});
    f.prompter.answer(PromptAnswer::Yes);
    EXPECT_EQ(f.config.WriteEqnFile(other.string()), 0);
    EXPECT_NE(readText(f.startup.file("other.EQN.eqn")), "kept\r\n");

    // A fresh dialog: the library is loaded once the user confirms its full path, the base
    // mode that only the file's source offers comes back, and the rows fill from the top.
    UserModeConfigFixture g;
    // Yes confirms loading the library named in the file; the YesNo question shows its full path
    // between blank lines.
    g.prompter.answer(PromptAnswer::Yes);
    g.config.OnLoadEqnChosen(written.string());
    ASSERT_EQ(g.prompter.prompts().size(), 1u);
    EXPECT_EQ(g.prompter.prompts()[0].buttons, PromptButtons::YesNo);
    EXPECT_NE(g.prompter.texts()[0].find(std::string("\n\n") + STANDIN_CALIBRATION_V5 + "\n\n"), std::string::npos);
    EXPECT_TRUE(g.config.m_CalDll.IsLoaded());
    EXPECT_EQ(g.config.m_strCalFile, STANDIN_CALIBRATION_V5);
    EXPECT_EQ(g.config.m_strName, "Brass");
    EXPECT_EQ(g.config.m_strVersion, "1.05");
    EXPECT_EQ(g.config.m_Modes.text(), "USER_MODE3");
    EXPECT_EQ(g.config.m_Sources.text(), "XRTUBE");
    EXPECT_EQ(g.config.m_BaseModes.text(), "XRT_ALLOYCUZN_MODE");
    EXPECT_EQ(g.config.m_Rows[0].text, "Cu = (Fe + Ni) / 2");
    EXPECT_EQ(g.config.m_Rows[0].sources.text(), "CD109");
    EXPECT_EQ(g.config.m_Rows[1].text, "Zn = 2 * (-Pb)");
    EXPECT_EQ(g.config.m_Rows[1].sources.text(), "XRTUBE");
    // The two saved rows fill rows 0 and 1, so the gap left by the empty rows in the old window is
    // closed.
    EXPECT_EQ(g.config.m_Rows[2].text, "");
    EXPECT_EQ(g.config.m_strEqnFile, written.string());
    // The profile keeps the folder the equation file was opened from.
    EXPECT_EQ(g.profile.getString("Settings", "EqnfileFolder", ""), f.startup.path().string());
    EXPECT_EQ(g.config.VerifyAll(), kCheckPassed);

    // Opened again with the library in hand: nothing to confirm.
    g.prompter.clear();
    // The library is already loaded, so no confirmation is asked for the second time.
    g.config.OnLoadEqnChosen(written.string());
    EXPECT_TRUE(g.prompter.texts().empty());
    EXPECT_TRUE(g.config.m_CalDll.IsLoaded());
}

TEST(UserModeConfig, EquationFileNeverLoadsALibraryUnasked)
{
    UserModeConfigFixture f;
    const auto file = f.startup.file("other.eqn");
    writeText(file, std::string("N\r\nV\r\nUSER_MODE2\r\nSTD_PAINT_MODE\r\nAM241\r\n") + STANDIN_CALIBRATION_V4 +
                        "\r\nAM241 : Pb = Zn\r\n");
    // Refusing the library leaves nothing loaded and m_strCalFile empty, so AM241 is unknown when
    // the source line is read.
    f.prompter.answer(PromptAnswer::No);
    f.config.OnLoadEqnChosen(file.string());
    EXPECT_FALSE(f.config.m_CalDll.IsLoaded());
    EXPECT_EQ(f.config.m_strCalFile, "");
    // The source is then unknown: it is added with its bit, and the row's source too.
    EXPECT_EQ(f.prompter.texts().back(), "The source 'AM241' was not found in the selected cal file.\nIt will be added "
                                         "to the source list");
    EXPECT_EQ(texts(f.config.m_Sources), std::vector<std::string>{"AM241"});
    EXPECT_EQ(f.config.m_Sources.data(), AM241);
    EXPECT_EQ(f.config.m_Rows[0].sources.text(), "AM241");

    // A library not named by a full path is not loaded at all.
    writeText(file, "N\r\nV\r\nUSER_MODE2\r\nSTD_PAINT_MODE\r\n\r\nstandin.so\r\nPb = Zn\r\n");
    f.prompter.clear();
    f.config.OnLoadEqnChosen(file.string());
    EXPECT_EQ(f.prompter.texts(), std::vector<std::string>{"The calibration library 'standin.so' is not named with its "
                                                           "full path.\nIt was not loaded."});
    EXPECT_FALSE(f.config.m_CalDll.IsLoaded());
    // A line without a colon is taken whole as the row's equation.
    EXPECT_EQ(f.config.m_Rows[0].text, "Pb = Zn");
}

TEST(UserModeConfig, EquationFileEdges)
{
    UserModeConfigFixture f;
    f.loadStandIn();
    // Seventeen equation lines, LF line ends, a row source the library does not offer and
    // a line without a colon.
    std::string text = "Name\nVer\nuser_mode4\nbulk_mode\nCD109\n\nFOO : Fe = Ni\nFe = Cu\n";
    // Rows 2 to 15 get Zn = 0 to Zn = 13, so Zn = 14 has no place in the rows checked here.
    for (int i = 0; i < 15; ++i)
        text += "CD109 : Zn = " + std::to_string(i) + "\n";
    const auto file = f.startup.file("edges.eqn");
    writeText(file, text);
    f.config.OnLoadEqnChosen(file.string());
    // Only the unknown row source FOO raises a prompt; the lower-case mode names still match
    // USER_MODE4 and BULK_MODE.
    EXPECT_EQ(f.prompter.texts(), std::vector<std::string>{"Source Error"});
    EXPECT_EQ(f.config.m_Modes.text(), "USER_MODE4");
    EXPECT_EQ(f.config.m_BaseModes.text(), "BULK_MODE");
    EXPECT_EQ(f.config.m_Sources.text(), "CD109");
    EXPECT_EQ(f.config.m_Rows[0].text, "Fe = Ni");
    EXPECT_EQ(f.config.m_Rows[1].text, "Fe = Cu");
    EXPECT_EQ(f.config.m_Rows[15].text, "Zn = 13");
    EXPECT_TRUE(f.config.m_CalDll.IsLoaded()); // an empty library line keeps the one in hand

    // A row without a source is written with an empty one; a file that cannot be written
    // or read reports it and changes nothing.
    f.config.m_Rows[1].sources.clear();
    ASSERT_EQ(f.config.WriteEqnFile(file.string()), 0);
    EXPECT_NE(readText(file).find("\r\n : Fe = Cu\r\n"), std::string::npos);
    f.prompter.clear();
    const std::string nowhere = f.startup.file("missing/x.eqn").string();
    // A folder that does not exist makes the write fail with -1 and an error message, and
    // m_strEqnFile keeps the last file written.
    EXPECT_EQ(f.config.WriteEqnFile(nowhere), -1);
    EXPECT_EQ(f.prompter.texts(), std::vector<std::string>{"The file '" + nowhere + "' couldn't be opened.\nError:  "
                                                           "File Path Not Found.\nError Code = 2\n\nNo such file or "
                                                           "directory"});
    EXPECT_EQ(f.config.m_strEqnFile, file.string());
    f.prompter.clear();
    // A file that cannot be opened fails the read and leaves the rows as they were.
    EXPECT_EQ(f.config.ReadEqnFile(nowhere), kCheckFailed);
    EXPECT_EQ(f.prompter.texts(), std::vector<std::string>{"Unable to open '" + nowhere + "' file"});
    EXPECT_EQ(f.config.m_Rows[0].text, "Fe = Ni");
}

TEST(UserModeConfig, EquationFileNamingNoLibraryFileKeepsTheOneInHand)
{
    UserModeConfigFixture f;
    f.loadStandIn();
    const std::string missing = f.startup.file("moved/calib.so").string();
    const std::string folder = f.startup.file("folder.so").string();
    const std::string fifo = f.startup.file("fifo.so").string();
    std::filesystem::create_directory(folder);
    // A named pipe gives a path that exists but is not a regular file; mode 0600 gives owner read
    // and write only.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    // A missing file, a directory and a FIFO each get their own message and error code.
    const std::pair<std::string, std::string> cases[] = {
        {missing, "The file '" + missing + "' couldn't be opened.\nCause: Dll module not found.\nError Code = 2"},
        {folder, "The file '" + folder + "' couldn't be opened.\nError Code = 21"},
        {fifo, "The file '" + fifo + "' couldn't be opened.\nError Code = 8"},
    };
    const auto file = f.startup.file("moved.eqn");
    for (const auto &[library, message] : cases) {
        writeText(file, "N\r\nV\r\nUSER_MODE2\r\nSTD_PAINT_MODE\r\nFE55\r\n" + library + "\r\nFE55 : Pb = Zn\r\n");
        f.prompter.clear();
        f.config.OnLoadEqnChosen(file.string());
        // Only the file's own message: nothing is asked, and the library in hand stays.
        EXPECT_EQ(f.prompter.texts(), std::vector<std::string>{message});
        EXPECT_TRUE(f.config.m_CalDll.IsLoaded());
        EXPECT_EQ(f.config.m_CalDll.path(), STANDIN_CALIBRATION_V5);
        EXPECT_EQ(f.config.m_strCalFile, STANDIN_CALIBRATION_V5);
        // The library in hand still supplies all four sources, so FE55 is found and no source is
        // added.
        EXPECT_EQ(f.config.m_Sources.size(), 4);
        EXPECT_EQ(f.config.m_Sources.text(), "FE55");
        EXPECT_EQ(f.config.m_Rows[0].text, "Pb = Zn");
        EXPECT_EQ(f.config.m_Rows[0].sources.text(), "FE55");
    }

    // The library chooser does not hand the loader what is not a file (a FIFO would block it).
    f.prompter.clear();
    f.config.OnLoadDllChosen(fifo);
    // The chooser gives the same message as the equation file did for this path.
    EXPECT_EQ(f.prompter.texts(), std::vector<std::string>{cases[2].second});
    EXPECT_FALSE(f.config.m_CalDll.IsLoaded());
}

TEST(UserModeConfig, EquationFileLibraryThatDoesNotLoadKeepsTheOneInHand)
{
    UserModeConfigFixture f;
    f.loadStandIn();
    const std::string broken = f.startup.file("broken.so").string();
    // A file whose contents are plain text, so loading it as a library fails even after the user
    // says Yes.
    writeText(broken, "not a shared object");
    const auto file = f.startup.file("broken.eqn");
    writeText(file, "N\r\nV\r\nUSER_MODE2\r\nSTD_PAINT_MODE\r\nFE55\r\n" + broken + "\r\nFE55 : Pb = Zn\r\n");
    f.prompter.answer(PromptAnswer::Yes);
    f.config.OnLoadEqnChosen(file.string());
    ASSERT_FALSE(f.prompter.texts().empty());
    EXPECT_EQ(f.prompter.texts().back().rfind("The file '" + broken + "' couldn't be opened.", 0), 0u);
    EXPECT_TRUE(f.config.m_CalDll.IsLoaded());
    EXPECT_EQ(f.config.m_CalDll.path(), STANDIN_CALIBRATION_V5);
    EXPECT_EQ(f.config.m_strCalFile, STANDIN_CALIBRATION_V5);
    EXPECT_EQ(f.config.m_Sources.size(), 4);
    EXPECT_EQ(f.config.m_Rows[0].sources.text(), "FE55");
    // The element list from the library in hand is still filled after the failed load.
    EXPECT_FALSE(f.config.m_strElementList.empty());
}

TEST(UserModeConfig, EquationFileSourceThatCannotBeWrittenBackIsRefused)
{
    // The source of a row is written before its first ':' and read back trimmed.
    for (const char *source : {"FE55:X", " FE55", "FE55 "}) {
        SCOPED_TRACE(source);
        UserModeConfigFixture f;
        f.loadStandIn();
        const auto file = f.startup.file("odd.eqn");
        writeText(file, std::string("N\r\nV\r\nUSER_MODE2\r\nSTD_PAINT_MODE\r\n") + source + "\r\n\r\nFe = Ni*2\r\n");
        f.config.OnLoadEqnChosen(file.string());
        // The source is refused with one message; the list stays as the library gave it, with the
        // first source selected.
        EXPECT_EQ(f.prompter.texts(), std::vector<std::string>{"Source Error"});
        EXPECT_EQ(texts(f.config.m_Sources), (std::vector<std::string>{"AM241", "XRTUBE", "CD109", "FE55"}));
        EXPECT_EQ(f.config.m_Sources.text(), "AM241");
        EXPECT_EQ(texts(f.config.m_Rows[0].sources), texts(f.config.m_Sources));

        // Saved and read again, the equation is the one the file held.
        ASSERT_EQ(f.config.WriteEqnFile(file.string()), 0);
        f.prompter.clear();
        f.config.OnLoadEqnChosen(file.string());
        EXPECT_TRUE(f.prompter.texts().empty());
        EXPECT_EQ(f.config.m_Rows[0].text, "Fe = Ni*2");
    }
}

// Another program saved, moved or deleted the current equation file: Save asks before it
// writes over it, No writes nothing, Yes writes the window's file. Its own Save, and a file
// only touched, are no change; after Save As the other file is the one watched.
TEST(UserModeConfig, EquationFileSaveAsksBeforeWritingOverAnotherProgramsWork)
{
    const std::string opened = std::string("Paint\r\n1\r\nUSER_MODE1\r\nSTD_PAINT_MODE\r\nAM241\r\n") +
                               STANDIN_CALIBRATION_V5 + "\r\nAM241 : Pb = Zn\r\n";
    // Each way another program changes the file is run with both answers.
    for (const OtherProgramCase &c : kOtherProgramCases) {
        for (const PromptAnswer answer : {PromptAnswer::No, PromptAnswer::Yes}) {
            SCOPED_TRACE(std::string(c.what) + (answer == PromptAnswer::Yes ? ", Yes" : ", No"));
            UserModeConfigFixture f;
            f.loadStandIn();
            const auto file = f.startup.file("paint.eqn");
            writeText(file, opened);
            f.config.OnLoadEqnChosen(file.string());
            f.setRow(1, "Ti = Ba", "AM241");
            // The other program runs after the file is loaded and a row is edited, so the window's
            // text differs from what is now on disk.
            ASSERT_EQ(runOtherProgramOn(c, file), 0);

            f.prompter.clear();
            f.prompter.answer(answer);
            // OnSaveEqn returns true whichever answer is given, and the watched file name stays
            // the same.
            EXPECT_TRUE(f.config.OnSaveEqn());
            ASSERT_EQ(f.prompter.prompts().size(), 1u);
            EXPECT_EQ(f.prompter.texts()[0], questionBeforeWritingOver(c, file));
            EXPECT_EQ(f.prompter.prompts()[0].buttons, PromptButtons::YesNo);
            EXPECT_EQ(f.config.m_strEqnFile, file.string());
            if (answer == PromptAnswer::No) {
                // After No, the file is absent if the other program removed it, and otherwise
                // keeps that program's bytes.
                EXPECT_EQ(std::filesystem::exists(file), !c.gone);
                if (!c.gone) {
                    EXPECT_EQ(readText(file), kOtherProgramBytes);
                }
                continue;
            }
            // After Yes, the file holds the opened text plus the new row.
            EXPECT_EQ(readText(file), opened + "AM241 : Ti = Ba\r\n");
            f.prompter.clear();
            f.setRow(2, "Zn = Pb", "AM241");
            // The window's own save is not a change made by another program, so a second save asks
            // nothing.
            EXPECT_TRUE(f.config.OnSaveEqn());
            EXPECT_TRUE(f.prompter.texts().empty());
            EXPECT_NE(readText(file).find("AM241 : Zn = Pb\r\n"), std::string::npos);
        }
    }

    UserModeConfigFixture f;
    f.loadStandIn();
    const auto file = f.startup.file("paint.eqn");
    writeText(file, opened);
    f.config.OnLoadEqnChosen(file.string());
    // Touching changes only the file's times, and that alone does not make Save ask.
    ASSERT_EQ(runOtherProgram("touch " + shellQuoted(file.string())), 0);
    f.prompter.clear();
    EXPECT_TRUE(f.config.OnSaveEqn());
    EXPECT_TRUE(f.prompter.texts().empty());

    const auto copy = f.startup.file("copy.eqn");
    // After Save As, copy.eqn is the watched file, so the other program's change to paint.eqn is
    // no longer checked.
    f.config.OnSaveEqnAsChosen(copy.string());
    ASSERT_EQ(runOtherProgramOn(kOtherProgramCases[0], file), 0);
    f.setRow(1, "Ti = Ba", "AM241");
    EXPECT_TRUE(f.config.OnSaveEqn());
    EXPECT_TRUE(f.prompter.texts().empty());
    // The save went to the copy, so the old file keeps the other program's bytes.
    EXPECT_EQ(readText(file), kOtherProgramBytes);
    EXPECT_NE(readText(copy).find("AM241 : Ti = Ba\r\n"), std::string::npos);
}

// Another program's write after the window's own look at the equation file, before the
// writer's, on the test's folder and on a disk that keeps whole seconds: asked about, and
// No keeps it.
TEST(UserModeConfig, EquationFileWriteBeforeTheWriterIsKeptAndAskedAbout)
{
    UserModeConfigFixture f;
    f.loadStandIn();
    // CoarseTimeDisk offers a folder on a disk that keeps whole-second times, next to the test's
    // own folder.
    CoarseTimeDisk disk(f.startup.path());
    for (const auto &folder : {f.startup.path(), disk.path()}) {
        if (folder == disk.path() && !disk.mounted())
            GTEST_SKIP() << disk.whyNot();
        SCOPED_TRACE(folder);
        const auto file = folder / "paint.eqn";
        writeText(file, std::string("Paint\r\n1\r\nUSER_MODE1\r\nSTD_PAINT_MODE\r\nAM241\r\n") + STANDIN_CALIBRATION_V5
                            + "\r\nAM241 : Pb = Zn\r\n");
        f.config.OnLoadEqnChosen(file.string());
        f.setRow(1, "Ti = Ba", "AM241");
        // The helper runs the save, makes another program write after the window's own look at the
        // file and before its write, then answers and checks the prompt.
        expectAWriteBeforeTheWriterKept(file, f.prompter, [&] { f.config.OnSaveEqn(); });
    }
}
