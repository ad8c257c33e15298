// A file named on the command line whose load asks a question in a real message box.

#include "common/memory_profile.h"
#include "common/ui/message_box_prompter.h"
#include "support/reading_file_builder.h"
#include "support/temp_dir.h"
#include "support/ui/gui_steps.h"
#include "support/ui/gui_test.h"
#include "support/ui/scripted_file_chooser.h"
#include "vdt/report/ui/child_frame.h"
#include "vdt/report/ui/report_view.h"
#include "vdt/shell/ui/main_frame.h"
#include "vdt/shell/ui/vdt_application.h"

#include <QDir>
#include <QMdiArea>
#include <QMessageBox>

class CommandLineOpenTest : public QObject {
    Q_OBJECT
private slots:
    // MessageBoxPrompter puts the question in a real QMessageBox; the hidden "Duration" column
    // makes loading ask whether to show hidden fields.
    void reportWhoseLoadAsksOpensAtItsFullSize()
    {
        MemoryProfile profile;
        MessageBoxPrompter prompter;
        ScriptedFileChooser files;
        TempDir dir;
        ReadingFileBuilder file(5.0f);
        for (std::uint32_t n = 1; n <= 6; ++n)
            file.add(sampleReading(n));
        file.hiddenColumns({"Duration"});
        const QString path = QString::fromStdString(file.writeTo(dir.file("hidden.vdt")).string());

        VdtApplication vdt(profile, prompter, files);
        QString asked;
        // Set up before InitInstance, since the box opens while InitInstance loads the file named
        // on the command line; it is answered Yes by a mouse click on its button.
        whenModal<QMessageBox>([&asked](QMessageBox *box) {
            asked = box->text();
            QTest::mouseClick(box->button(QMessageBox::Yes), Qt::LeftButton);
        });
        QVERIFY(vdt.InitInstance({QStringLiteral("vdt"), path}));
        QCOMPARE(asked, QStringLiteral("Some Data Fields are hidden, would you like to view them?"));
        QVERIFY(QTest::qWaitForWindowExposed(vdt.mainFrame()));
        // Pending events run so the frame's layout and sizes settle before they are measured.
        QCoreApplication::processEvents();

        QCOMPARE(vdt.reportFrames().size(), std::size_t(1));
        CChildFrame *report = vdt.reportFrames()[0];
        const QSize area = vdt.mainFrame()->workspace()->viewport()->size();
        // After the question, the report frame must cover at least half the workspace's viewport
        // each way; the message gives both sizes when it does not.
        QVERIFY2(report->width() >= area.width() / 2 && report->height() >= area.height() / 2,
                 qPrintable(QStringLiteral("%1 x %2 in %3 x %4")
                                .arg(report->width()).arg(report->height()).arg(area.width()).arg(area.height())));
        // Every reading's row is in sight.
        CReportView *view = report->view();
        // Index 5 is the sixth and last reading, so its bottom edge inside the viewport covers all
        // the rows above it.
        QVERIFY(view->visualRect(view->model()->index(5, 0)).bottom() < view->viewport()->height());
    }

    // Started in the file's folder with its bare name, as a user starts it from a shell:
    // the window and the recent list hold the whole path, which opens from any folder.
    void aBareNameOpensByItsWholePath()
    {
        MemoryProfile profile;
        MessageBoxPrompter prompter;
        ScriptedFileChooser files;
        TempDir dir;
        ReadingFileBuilder file(5.0f);
        file.add(sampleReading(1));
        const std::string path = file.writeTo(dir.file("run.vdt")).string();

        VdtApplication vdt(profile, prompter, files);
        const QString startedIn = QDir::currentPath();
        // The folder is restored right after InitInstance and before any check, since a failed
        // QVERIFY returns at once and would leave the process in the temporary folder.
        QDir::setCurrent(QString::fromStdString(dir.path().string()));
        const bool started = vdt.InitInstance({QStringLiteral("vdt"), QStringLiteral("run.vdt")});
        QDir::setCurrent(startedIn);
        QVERIFY(started);

        // `path` is the whole path writeTo returned, so both the recent list and the document hold
        // it, not "run.vdt".
        QCOMPARE(vdt.app().recentFiles().paths(), std::vector<std::string>{path});
        QCOMPARE(vdt.reportFrames().size(), std::size_t(1));
        QCOMPARE(vdt.reportFrames()[0]->document()->GetPathName(), path);
    }
};

VDT_GUI_TEST_MAIN(CommandLineOpenTest)
#include "command_line_open_test.moc"
