/*
 * Satisfies ShellServices from members a test reaches directly: an in-memory profile, the prompter
 * and file chooser it scripts, a workspace area, and a printer made on first use. Requests to open
 * files, add recent files or run uploads are only appended to public vectors for the test to check
 * afterwards. Progress, plot, options and calibration calls do nothing.
 */
#pragma once
// A stand-in for VDT's shell around one workspace, for GUI tests of document windows:
// the test's settings, answers and file dialogs, and a record of the requests the windows
// make of the shell (files to open, uploads, recent files).

#include "common/memory_profile.h"
#include "common/scripted_prompter.h"
#include "support/ui/scripted_file_chooser.h"
#include "vdt/framework/ui/shell_services.h"

#include <QMdiArea>
#include <QPrinter>
#include <QString>

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

class TestShell : public ShellServices {
public:
    TestShell() { m_workspace.resize(900, 700); }

    Profile &profile() override { return m_profile; }
    Prompter &prompter() override { return m_prompter; }
    FileChooser &files() override { return m_files; }
    QMdiArea &workspace() override { return m_workspace; }
    QPrinter &printer() override
    {
        // Made on the first request and kept after that, so every caller gets the same printer.
        if (!m_printer)
            m_printer = std::make_unique<QPrinter>();
        return *m_printer;
    }
    void beginProgress(const QString &, int) override {}
    void setProgress(int) override {}
    void endProgress() override {}
    void updateCommandStates() override {}
    CDocument *openFileByType(const std::string &path) override
    {
        opened.push_back(path);
        return nullptr;
    }
    void openPlot(const PLOT_REQUEST &) override {}
    void addRecentFile(const std::string &path) override { recent.push_back(path); }
    void runUpload(int kind, CDocument &document) override
    {
        // Recorded before onUpload runs, so the hook already finds this upload in `uploads`.
        uploads.emplace_back(kind, &document);
        if (onUpload)
            onUpload(kind, document);
    }
    std::string fileOpenFolder() const override { return folder; }
    void windowClosedAfterWork() override {}
    // Forwards with the flag dropped, so these paths also land in `opened`.
    CDocument *openReadingFile(const std::string &path, bool) override { return openFileByType(path); }
    void showOptions(OptionsPage) override {}
    void openCalibrationDialog(CalibrationDialog, QWidget *) override {}

    MemoryProfile m_profile;
    ScriptedPrompter m_prompter;
    ScriptedFileChooser m_files;
    QMdiArea m_workspace;
    std::unique_ptr<QPrinter> m_printer;
    std::vector<std::string> opened;
    std::vector<std::string> recent;
    std::vector<std::pair<int, CDocument *>> uploads;
    std::function<void(int, CDocument &)> onUpload;
    std::string folder;
};
