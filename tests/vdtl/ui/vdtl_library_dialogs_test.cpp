/*
 * Drives the library dialogs with real clicks and keys and checks what they report. It covers the
 * library-type chooser's resulting name and result code, and the export dialog's path building. It
 * also covers the custom element list dialog's prompts and loaded list, the chooser's caption
 * width, the columns of the Browse file dialog, and the element list changer with its
 * periodic-table picker. Each slot builds its own dialog and, where the dialog takes them, a
 * scripted prompter and file chooser, so messages are recorded instead of shown.
 */
#include "vdtl_gui_test.h"

#include "support/ui/file_dialog_checks.h"
#include "support/ui/gui_steps.h"
#include "support/ui/scripted_file_chooser.h"

#include "common/ui/file_chooser.h"
#include "common/ui/periodic_table_ctrl.h"
#include "common/ui/window_caption.h"
#include "vdtl/custom_element_lists.h"
#include "vdtl/messages.h"
#include "vdtl/ui/library_dialogs.h"

#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>

#ifndef VDTL_STANDIN_DIR
// When the build gives no folder, the element list path used below starts at the file system root.
#define VDTL_STANDIN_DIR ""
#endif

class LibraryDialogsTest : public QObject {
    Q_OBJECT
private slots:
    // Three dialogs in turn. Escape after choosing Additional still ends Accepted, with the
    // default name taking the .clb extension. A typed name takes the chosen type's extension. With
    // the new-library flag false, Cancel leaves the name "cancel".
    void selectLibraryTypeEndsAsOkUnlessCancelled()
    {
        {
            CSelectLibDlg dialog(true);
            dialog.show();
            QVERIFY(QTest::qWaitForWindowExposed(&dialog));
            QTest::mouseClick(dialog.typeButton(kLibraryTypeAdditional), Qt::LeftButton);
            QTest::keyClick(&dialog, Qt::Key_Escape);
            QCOMPARE(dialog.name(), std::string("myNewLib.clb"));
            QCOMPARE(dialog.result(), int(QDialog::Accepted));
        }
        {
            // The name is typed at once, without a click into its field first.
            CSelectLibDlg dialog(true);
            dialog.show();
            // Waiting until the window is active, not only exposed, makes focusWidget() the name
            // field that receives the typed text.
            QVERIFY(QTest::qWaitForWindowActive(&dialog));
            QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("steels"));
            QTest::mouseClick(dialog.typeButton(kLibraryTypeSuperAlloy), Qt::LeftButton);
            QTest::mouseClick(dialog.okButton(), Qt::LeftButton);
            QCOMPARE(dialog.name(), std::string("steels.slb"));
        }
        {
            CSelectLibDlg dialog(false);
            dialog.show();
            // With the flag false there is no name to type, so the name field is hidden.
            QVERIFY(dialog.nameEdit()->isHidden());
            QTest::mouseClick(dialog.cancelButton(), Qt::LeftButton);
            QCOMPARE(dialog.name(), std::string("cancel"));
        }
    }

    void exportPathIsComposedFromFolderAndName()
    {
        // Spaces around folder and name are trimmed, and the slashes at the folder's end collapse
        // to one. A name that already ends in the extension still gets it appended: "test.txt"
        // gives "test.txt.txt".
        QCOMPARE(CTVExportDlg::composePath(" /data// ", " test ", ".txt"), std::string("/data/test.txt"));
        QCOMPARE(CTVExportDlg::composePath("/data", "test.txt", ".txt"), std::string("/data/test.txt.txt"));
        CTVExportDlg dialog(".csv");
        dialog.show();
        dialog.locationEdit()->setText(QStringLiteral("/tmp/"));
        // Return in the name field builds the path from the typed folder "/tmp/", the dialog's
        // name "test" and its ".csv", giving "/tmp/test.csv".
        QTest::keyClick(dialog.fileNameEdit(), Qt::Key_Return);
        QCOMPARE(dialog.fullPath(), std::string("/tmp/test.csv"));
    }

    void customListDialogLoadsAndNames()
    {
        ScriptedPrompter prompter;
        CCustomElementLists lists;
        ScriptedFileChooser files;
        CCustomElementListDlg dialog(lists, prompter, files);
        dialog.show();
        // Get List with an empty path only prompts that no file name was given, and leaves the
        // list text enabled.
        QTest::mouseClick(dialog.getListButton(), Qt::LeftButton);
        QCOMPARE(prompter.texts(), (std::vector<std::string>{msg::kNoFilenameSpecified}));
        QVERIFY(dialog.listText()->isEnabled());
        dialog.pathEdit()->setText(QStringLiteral(VDTL_STANDIN_DIR "/ElementList.so"));
        // With a path but no mode chosen the prompt changes to the no-mode message. Only after the
        // Alloy mode button is clicked does the list load.
        QTest::mouseClick(dialog.getListButton(), Qt::LeftButton);
        QCOMPARE(prompter.texts().back(), std::string(msg::kNoModeSelected));
        QTest::mouseClick(dialog.modeButton(kAlloy), Qt::LeftButton);
        QTest::mouseClick(dialog.getListButton(), Qt::LeftButton);
        QCOMPARE(dialog.listText()->text(), QStringLiteral("Fe Ni Cu Zn Pb Ta Hf "));
        // Accepting without a typed name gives the default name, and mode() reports the mode
        // button last clicked.
        dialog.accept();
        QCOMPARE(dialog.name(), std::string("myNewLib.clb"));
        QCOMPARE(dialog.mode(), int(kAlloy));
    }

    // A window manager shows the whole caption, for a new library and for a download.
    void selectLibraryTypeShowsItsWholeCaption()
    {
        // Both forms of the dialog are measured against fittedCaptionWidth. A failure message
        // carries the actual width.
        for (bool newLibrary : {true, false}) {
            CSelectLibDlg dialog(newLibrary);
            dialog.show();
            QVERIFY(QTest::qWaitForWindowExposed(&dialog));
            QVERIFY2(dialog.width() >= fittedCaptionWidth(dialog), qPrintable(QString::number(dialog.width())));
        }
    }

    // Browse opens a file dialog that shows a long name with its size, type and date.
    void browsingForTheListShowsEveryColumn()
    {
        QTemporaryDir dir;
        // One file whose long name the file list must show beside its size, type and date.
        makeListedFile(dir.path(), QStringLiteral("Custom element list for the north yard survey.so"));
        ScriptedPrompter prompter;
        CCustomElementLists lists;
        // A QtFileChooser, not the scripted one, so Browse really opens a QFileDialog for
        // whenModal to catch.
        QtFileChooser files;
        CCustomElementListDlg dialog(lists, prompter, files);
        dialog.pathEdit()->setText(dir.path() + QLatin1Char('/'));
        dialog.show();
        int shown = 0;
        whenModal<QFileDialog>([&shown](QFileDialog *files) { shown = checkFileListInSight(files, 1); });
        QTest::mouseClick(dialog.findChild<QPushButton *>(QStringLiteral("BrowseButton")), Qt::LeftButton);
        QCOMPARE(shown, 4);
    }

    void changeElementListWithThePicker()
    {
        ScriptedPrompter prompter;
        CChangeElmListDlg dialog(prompter);
        // The blank entry is not counted, so the count is 3, yet it still takes room between Ni
        // and Bal in the list text.
        dialog.SetElementList({"Fe", "Ni", "  ", "Bal"}, "x.alb");
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        QCOMPARE(dialog.countField()->text(), QStringLiteral("3"));
        QCOMPARE(dialog.listText()->text(), QStringLiteral("Fe   Ni        Bal   "));
        CPeriodicTableCtrl *picker = dialog.picker();
        QCOMPARE(picker->table().FillOf(picker->table().cell(8, 19)), CellFill::Class4);

        // Picking Co appends it after the existing names, and the list read back no longer holds
        // the blank entry.
        QTest::mouseClick(picker, Qt::LeftButton, {}, picker->cellRect(3, 8).center());   // Co
        QCOMPARE(dialog.GetElementList(), (std::vector<std::string>{"Fe", "Ni", "Bal", "Co"}));
        QCOMPARE(dialog.countField()->text(), QStringLiteral("4"));
        // The Remove button is clicked 8 pixels from its left edge at half its height. After it,
        // clicking Fe in the picker takes Fe out of the list instead of adding it. No prompt is
        // raised in the whole sequence.
        QTest::mouseClick(dialog.removeButton(), Qt::LeftButton, {}, QPoint(8, dialog.removeButton()->height() / 2));
        QTest::mouseClick(picker, Qt::LeftButton, {}, picker->cellRect(3, 7).center());   // Fe
        QCOMPARE(dialog.GetElementList(), (std::vector<std::string>{"Ni", "Bal", "Co"}));
        QCOMPARE(dialog.listText()->text(), QStringLiteral("Ni      Bal      Co      "));
        QVERIFY(prompter.texts().empty());
    }
};

// Expands to main(): builds the QApplication before the test object, sets the C numeric locale and
// the application names, and runs the slots.
VDTL_GUI_TEST_MAIN(LibraryDialogsTest)
#include "vdtl_library_dialogs_test.moc"
