/*
 * Qt Test GUI tests for the Customize sheet. They cover which tabs it shows for the active window,
 * how its certificate page loads from and stores to a profile, and how its report page edits the
 * header and footer block inside a reading file. They also check that those settings reach printed
 * output. Small helpers find named child controls, click a check box at its indicator, read the
 * header and footer block back from disk, and write a two-reading file. Each slot builds its own
 * App or MemoryProfile, so no state carries from one test to the next.
 */
#include "app_fixture.h"

#include "support/ui/gui_test.h"
#include "support/ui/pdf_text.h"
#include "vdt/framework/command_ids.h"
#include "vdt/report/print_settings.h"
#include "vdt/report/ui/customize_sheet.h"
#include "vdt/report/ui/report_printing.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QLineEdit>
#include <QPrinter>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabBar>
#include <QTabWidget>
#include <QTimer>

namespace {

template <typename T>
T *control(QWidget *page, const char *name)
{
    // findChild searches all descendants by objectName; on a miss the warning names the control so
    // a failing lookup can be traced, and null is returned.
    T *widget = page->findChild<T *>(QString::fromLatin1(name));
    if (!widget)
        qWarning("no control %s", name);
    return widget;
}

// A click on a check box's indicator, where a user clicks.
void clickCheckBox(QCheckBox *box)
{
    // The default QTest position is the widget's centre, which on a box wider than its label can
    // miss the clickable area; x = 6 at half height lands on the indicator at the left edge.
    QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(6, box->height() / 2));
}

// The 256 bytes of the print header and footer at byte 518 of a reading file.
std::vector<std::uint8_t> headerFooterBytes(const QString &path)
{
    const auto bytes = readFileBytes(path.toStdString());
    // Copies file offsets 518 to 773; the tests read the header from block[0] (file offset 518)
    // and the footer from block[128] (file offset 646).
    return {bytes.begin() + 518, bytes.begin() + 518 + 256};
}

QString writeReport(App &app, const std::string &header = "Intake")
{
    ReadingFileBuilder file(5.0f);
    // The footer "Bench 4" is compared at block offset 128 later, and the default header "Intake"
    // is checked to be absent from the print once it is replaced.
    file.add(sampleReading(1)).add(sampleReading(2)).printHeader(header).printFooter("Bench 4");
    return app.write(file);
}

} // namespace

class CustomizeSheetTest : public QObject {
    Q_OBJECT
private slots:
    void reportPageOnlyWhileAReportWindowIsActive()
    {
        App app;
        QVERIFY(app.start());
        QStringList tabs;
        // The sheet runs modally, so a zero-delay timer armed before runCommand fires inside its
        // event loop; it records every tab title and then the window title as the last entry, and
        // rejects so runCommand returns. singleShot fires once, so inspect is re-armed before each
        // command.
        auto inspect = [&] {
            QTimer::singleShot(0, [&] {
                auto *sheet = qobject_cast<CCustomizeSheet *>(QApplication::activeModalWidget());
                if (!sheet)
                    return;
                tabs.clear();
                for (int i = 0; i < sheet->tabs()->count(); ++i)
                    tabs << sheet->tabs()->tabText(i);
                tabs << sheet->windowTitle();
                sheet->reject();
            });
        };
        inspect();
        QVERIFY(app.vdt->mainFrame()->runCommand(cmd::ID_TOOLS_CUSTOMIZE));
        // With no report open there are two entries: the certificate tab and the caption.
        QCOMPARE(tabs, (QStringList{QStringLiteral("Certificate Print"), QStringLiteral("Customize")}));

        QVERIFY(app.vdt->openFileByType(writeReport(app).toStdString()));
        inspect();
        QVERIFY(app.vdt->mainFrame()->runCommand(cmd::ID_TOOLS_CUSTOMIZE));
        // The report tab's title keeps its surrounding spaces.
        QCOMPARE(tabs, (QStringList{QStringLiteral("Certificate Print"), QStringLiteral(" Report Print "),
                                    QStringLiteral("Customize")}));

        PLOT_REQUEST request;
        request.path = app.frames().at(0)->document()->GetPathName();
        request.id.number = 1;
        request.id.stamp = sampleReading(1).stamp;
        // Plotting the report's first reading makes a plot window active, so IsReportViewActive is
        // false and the sheet shows one tab plus its caption, which makes 2 entries.
        app.vdt->openPlot(request);
        QCOMPARE(app.plots().size(), std::size_t(1));
        QVERIFY(!CCustomizeSheet::IsReportViewActive(*app.vdt->mainFrame()->workspace()));
        inspect();
        QVERIFY(app.vdt->mainFrame()->runCommand(cmd::ID_TOOLS_CUSTOMIZE));
        QCOMPARE(tabs.size(), 2);
    }

    void certificatePageLoadsAndStoresItsSettings()
    {
        MemoryProfile profile;
        ScriptedFileChooser files;
        // The stored 5 shows as alignLogoLeft checked, yet after Clear the page stores 0, while
        // AlignLogoText stays 2.
        profile.setInt(kCertificatePrintSection, "AlignLogo", 5);
        profile.setInt(kCertificatePrintSection, "AlignLogoText", 2);
        profile.setString(kCertificatePrintSection, "BMPLogoFile", "/art/old.bmp");
        CCustomizeSheet sheet(QStringLiteral("Customize"), profile, files, nullptr);
        QWidget *page = sheet.certificatePage();
        QVERIFY(control<QRadioButton>(page, "alignLogoLeft")->isChecked());
        QVERIFY(control<QRadioButton>(page, "alignTextRight")->isChecked());
        // Values missing from the profile come from the page's defaults: font size 14, the default
        // heading, and the first of kDefaultCompanyLines.
        QCOMPARE(control<QSpinBox>(page, "fontSize")->value(), 14);
        QCOMPARE(control<QLineEdit>(page, "heading")->text(), QStringLiteral("Certificate of Alloy Verification"));
        QCOMPARE(control<QLineEdit>(page, "heading")->maxLength(), 50);
        QCOMPARE(control<QLineEdit>(page, "line1")->text(), QString::fromLatin1(kDefaultCompanyLines[0]));
        QPushButton *apply = sheet.buttons()->button(QDialogButtonBox::Apply);
        // Apply starts disabled because nothing has changed since the page was loaded.
        QVERIFY(!apply->isEnabled());

        // Clearing the logo file marks the page; Apply writes it and keeps the sheet open.
        sheet.show();
        QTest::mouseClick(control<QPushButton>(page, "clearLogo"), Qt::LeftButton);
        QVERIFY(apply->isEnabled());
        clickCheckBox(control<QCheckBox>(page, "printReviewedBy"));
        QTest::mouseClick(apply, Qt::LeftButton);
        // Apply disables itself again and, unlike OK, leaves the sheet open.
        QVERIFY(!apply->isEnabled());
        QVERIFY(sheet.isVisible());
        // Defaults such as "x" and 9 differ from the expected values, so each comparison proves
        // that a value was written rather than simply missing.
        QCOMPARE(profile.getString(kCertificatePrintSection, "BMPLogoFile", "x"), std::string());
        QCOMPARE(profile.getInt(kCertificatePrintSection, "AlignLogo", 9), 0);
        QCOMPARE(profile.getInt(kCertificatePrintSection, "AlignLogoText", 9), 2);
        QCOMPARE(profile.getInt(kCertificatePrintSection, "PrintReviewedBy", 9), 1);
        // PrintFontSize was never touched but is still written, so Apply stores the whole page.
        QCOMPARE(profile.getInt(kCertificatePrintSection, "PrintFontSize", 0), 14);

        // "..." picks a bitmap through the file dialog.
        files.answer(std::string("/art/new.bmp"));
        // The answer is queued before the click; the chooser returns it and records the title and
        // filters it was asked with.
        QTest::mouseClick(control<QPushButton>(page, "browseLogo"), Qt::LeftButton);
        QCOMPARE(files.requests().back().title, QStringLiteral("Select a bitmap file..."));
        QCOMPARE(files.requests().back().filters, QStringList{QStringLiteral("Bitmap Files (*.bmp)")});
        QCOMPARE(control<QLineEdit>(page, "logoFile")->text(), QStringLiteral("/art/new.bmp"));
        // The heading alone does not mark the page.
        QTest::mouseClick(apply, Qt::LeftButton);
        QTest::keyClicks(control<QLineEdit>(page, "heading"), QStringLiteral(" 2"));
        QVERIFY(!apply->isEnabled());
        // OK writes the heading even though typing it left Apply disabled.
        QTest::mouseClick(sheet.buttons()->button(QDialogButtonBox::Ok), Qt::LeftButton);
        QCOMPARE(sheet.result(), int(QDialog::Accepted));
        QCOMPARE(profile.getString(kCertificatePrintSection, "Heading", ""),
                 std::string("Certificate of Alloy Verification 2"));
    }

    void reportPageEditsTheFilesHeaderAndFooter()
    {
        App app;
        // 40 characters is more than the 32 the header field accepts from typing.
        const std::string stored(40, 'L'); // longer than can be typed
        const QString path = writeReport(app, stored);
        QVERIFY(app.start({path}));
        CCustomizeSheet sheet(QStringLiteral("Customize"), app.profile, app.files,
                              CCustomizeSheet::GetActiveReportDoc(*app.vdt->mainFrame()->workspace()));
        QVERIFY(sheet.reportPage());
        QVERIFY(!sheet.reportPage()->loaded());
        sheet.show();
        QVERIFY(QTest::qWaitForWindowExposed(&sheet));
        QTabBar *tabs = sheet.tabs()->tabBar();
        // The report page loads only when its tab is first shown; tab 1 is the report tab, which
        // follows the certificate tab.
        QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(1).center());
        QWidget *page = sheet.reportPage();
        QVERIFY(sheet.reportPage()->loaded());
        QLineEdit *header = control<QLineEdit>(page, "header");
        QLineEdit *footer = control<QLineEdit>(page, "footer");
        QCOMPARE(header->text(), QString::fromStdString(stored));
        QCOMPARE(footer->text(), QStringLiteral("Bench 4"));
        QCOMPARE(control<QSpinBox>(page, "headerFontSize")->value(), 12);

        // A stored header longer than 32 characters stays; no more can be typed into it.
        header->setFocus();
        // end(false) moves the cursor to the end without selecting, so a typed X would be
        // appended.
        header->end(false);
        QTest::keyClicks(header, QStringLiteral("X"));
        QCOMPARE(header->text(), QString::fromStdString(stored));
        // A footer takes up to 32 typed characters.
        footer->clear();
        QTest::keyClicks(footer, QString(40, QLatin1Char('f')));
        QCOMPARE(footer->text(), QString(32, QLatin1Char('f')));
        QVERIFY(sheet.buttons()->button(QDialogButtonBox::Apply)->isEnabled());
        // The click unchecks the box, which is then stored as 0 in the profile.
        clickCheckBox(control<QCheckBox>(page, "printFooter"));
        QTest::mouseClick(sheet.buttons()->button(QDialogButtonBox::Ok), Qt::LeftButton);

        const auto block = headerFooterBytes(path);
        // The 40-character header is written whole, followed by a zero at block offset 40; the
        // footer's 32 characters start at offset 128, with a zero at 160.
        QCOMPARE(std::string(block.begin(), block.begin() + 40), stored);
        QCOMPARE(int(block[40]), 0);
        QCOMPARE(std::string(block.begin() + 128, block.begin() + 160), std::string(32, 'f'));
        QCOMPARE(int(block[160]), 0);
        QCOMPARE(app.profile.getInt(kReportPrintSection, "PrintFooter", 9), 0);
        QCOMPARE(app.profile.getInt(kReportPrintSection, "HeaderFontSize", 0), 12);
    }

    void anEmptyHeaderIsWrittenAsZeros()
    {
        App app;
        const QString path = writeReport(app);
        QVERIFY(app.start({path}));
        CCustomizeSheet sheet(QStringLiteral("Customize"), app.profile, app.files,
                              CCustomizeSheet::GetActiveReportDoc(*app.vdt->mainFrame()->workspace()), nullptr, 1);
        sheet.show();
        QLineEdit *header = control<QLineEdit>(sheet.reportPage(), "header");
        header->selectAll();
        QTest::keyClick(header, Qt::Key_Delete);
        QVERIFY(sheet.apply());
        const auto block = headerFooterBytes(path);
        // The cleared header is written as 128 zero bytes, leaving no stale text; the footer at
        // offset 128 is unchanged.
        QVERIFY(std::all_of(block.begin(), block.begin() + 128, [](std::uint8_t b) { return b == 0; }));
        QCOMPARE(std::string(block.begin() + 128, block.begin() + 135), std::string("Bench 4"));
    }

    void theSheetsSettingsChangeWhatIsPrinted()
    {
        App app;
        QVERIFY(app.start({writeReport(app)}));
        CChildFrame *frame = app.frames().at(0);
        CCustomizeSheet sheet(QStringLiteral("Customize"), app.profile, app.files, frame->document(), nullptr, 1);
        sheet.show();
        QWidget *page = sheet.reportPage();
        QLineEdit *header = control<QLineEdit>(page, "header");
        header->selectAll();
        QTest::keyClicks(header, QStringLiteral("Shipping Lab"));
        QLineEdit *line1 = control<QLineEdit>(page, "line1");
        line1->selectAll();
        QTest::keyClicks(line1, QStringLiteral("Nordic Metals Oy"));
        QTest::mouseClick(sheet.buttons()->button(QDialogButtonBox::Ok), Qt::LeftButton);

        const QString pdf = QString::fromStdString(app.dir.file("custom.pdf").string());
        app.vdt->printer().setOutputFormat(QPrinter::PdfFormat);
        app.vdt->printer().setOutputFileName(pdf);
        // Replacing askPrinter with one that returns true keeps the print dialog from blocking, so
        // output goes to the PDF set above.
        frame->printing().askPrinter = [](QPrinter &, QAbstractPrintDialog::PrintDialogOptions) { return true; };
        QVERIFY(app.vdt->mainFrame()->runCommand(cmd::ID_FILE_PRINT));
        const QString text = pdfPageTexts(pdf).join(QString());
        QVERIFY2(text.contains(QStringLiteral("Shipping Lab")), qPrintable(text));
        QVERIFY(text.contains(QStringLiteral("Nordic Metals Oy")));
        // The old header "Intake" is absent, so the file's header was replaced rather than printed
        // alongside the new one.
        QVERIFY(!text.contains(QStringLiteral("Intake")));
    }
};

VDT_GUI_TEST_MAIN(CustomizeSheetTest)
#include "customize_sheet_test.moc"
