#pragma once
// A report document over the real report list, as a report window holds them, for
// tests of opening, row texts and saving. Files are made with ReadingFileBuilder.

#include "common/memory_profile.h"
#include "common/scripted_prompter.h"
#include "support/reading_file_builder.h"
#include "support/temp_dir.h"
#include "vdt/report/report_doc.h"
#include "vdt/report/report_list_model.h"

#include <gtest/gtest.h>

struct DocFixture {
    MemoryProfile profile;
    ScriptedPrompter prompter;
    TempDir dir;
    std::unique_ptr<CReportListModel> list;
    std::unique_ptr<CReportDoc> doc;
    std::vector<std::string> opened; // files the document asked the application to open
    int windowsClosed = 0;

    DocFixture() { reset(); }

    // A fresh document and list, as a new window would have (the profile stays).
    void reset()
    {
        doc.reset();
        list = std::make_unique<CReportListModel>();
        doc = std::make_unique<CReportDoc>(profile, prompter);
        doc->SetReportList(list.get());
        doc->openFile = [this](const std::string &path) -> CDocument * {
            opened.push_back(path);
            return nullptr;
        };
        doc->closeWindow = [this] { ++windowsClosed; };
    }

    // Opens and loads as a report window does; false when the window would not open.
    bool open(const std::filesystem::path &path, std::int32_t type = -1, int rowsShownAtOnce = 0)
    {
        if (!doc->OnOpenDocument({path.string(), type}))
            return false;
        list->InsertColumns(doc->GetResultNames());
        doc->LoadReadings({}, rowsShownAtOnce);
        return true;
    }

    std::vector<std::string> columns() const
    {
        std::vector<std::string> names;
        for (std::size_t i = 0; i < list->columnCount(); ++i)
            names.push_back(list->columnHeader(static_cast<int>(i)));
        return names;
    }

    std::string cell(int row, const std::string &column) const
    {
        const int c = list->FindColumn(column);
        EXPECT_GE(c, 0) << "no column " << column;
        return list->cellText(row, c);
    }

    std::filesystem::path write(const ReadingFileBuilder &builder, const std::string &name = "run.vdt")
    {
        return builder.writeTo(dir.file(name));
    }
};

// The keys of the listed rows at these positions, as Save Selected Readings As is given them.
inline std::vector<CReportDoc::ReadingKey> keysOf(const CReportListModel &list, const std::vector<int> &rows)
{
    std::vector<CReportDoc::ReadingKey> keys;
    for (const int i : rows) {
        const CReportRow &row = list.rowWithoutTexts(i);
        keys.push_back({static_cast<std::uint16_t>(row.m_nReadingNo), row.m_DateTime});
    }
    return keys;
}

// "value, the separator, error" as the report writes it with General/Language 0.
inline std::string valueCell(const char *value, const char *error)
{
    return std::string(value) + "   \xB1   " + error;
}
