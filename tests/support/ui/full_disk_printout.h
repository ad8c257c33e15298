#pragma once
// A printout into a PDF on a small file system: printed once with room, which makes the
// earlier PDF, then again once the disk is full. The second printout must fail and leave
// the earlier PDF as it was: byte for byte, still read by the PDF tools as before, and no
// temporary file beside it.
//
//     FullDiskPrintout out(dir.file("disk"));
//     if (!out.mounted()) QSKIP(out.whyNot().c_str());
//     ...print into out.pdf()...
//     QVERIFY(out.keepEarlierAndFill());
//     ...print into out.pdf() again, check the message...
//     QVERIFY2(out.earlierKept(), qPrintable(out.failure()));

#include "support/full_disk.h"
#include "support/temp_dir.h"
#include "support/ui/pdf_text.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <vector>

class FullDiskPrintout {
public:
    explicit FullDiskPrintout(const std::filesystem::path &folder) : m_disk(folder, 1024 * 1024) {}

    bool mounted() const { return m_disk.mounted(); }
    std::string whyNot() const { return "no full disk to print on: " + m_disk.whyNot(); }
    const std::filesystem::path &path() const { return m_path; }
    QString pdf() const { return QString::fromStdString(m_path.string()); }

    // Takes the PDF printed so far as the earlier one (it must read as a PDF) and fills the
    // disk.
    bool keepEarlierAndFill()
    {
        m_bytes = readFileBytes(m_path);
        m_pages = pdfPageCount(pdf());
        m_text = pdfPageTexts(pdf()).join(QString());
        return m_pages > 0 && m_disk.fill();
    }
    // Empties the disk again, then whether the earlier PDF is there as it was, alone.
    bool earlierKept()
    {
        m_disk.empty();
        if (readFileBytes(m_path) != m_bytes)
            m_failure = QStringLiteral("the earlier PDF was changed");
        else if (pdfPageCount(pdf()) != m_pages || pdfPageTexts(pdf()).join(QString()) != m_text)
            m_failure = QStringLiteral("the earlier PDF no longer reads as it did");
        else if (filesIn(m_path.parent_path()) != std::vector<std::string>{m_path.filename().string()})
            m_failure = QStringLiteral("more files than the earlier PDF are left on the disk");
        else
            return true;
        return false;
    }
    const QString &failure() const { return m_failure; }

private:
    FullDisk m_disk;
    std::filesystem::path m_path = m_disk.path() / "printout.pdf";
    std::vector<std::uint8_t> m_bytes;
    int m_pages = 0;
    QString m_text;
    QString m_failure;
};
