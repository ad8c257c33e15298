#pragma once
// What the editor's window tests share: main() with the editor's application names, the
// program run with the test's settings, answers and files, and helpers for real clicks on
// tree items, table cells and pop-up menus.

#include "common/memory_profile.h"
#include "common/scripted_prompter.h"
#include "support/temp_dir.h"
#include "support/ui/scripted_file_chooser.h"
#include "vdtl/demo_library.h"
#include "vdtl/ui/alloy_page.h"
#include "vdtl/ui/color_static.h"
#include "vdtl/ui/element_view.h"
#include "vdtl/ui/left_main_view.h"
#include "vdtl/ui/main_frame.h"
#include "vdtl/ui/vdtl_application.h"
#include "vdtl/vdtl_app.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QTableWidget>
#include <QTimer>
#include <QTreeWidget>
#include <QtTest>
#include <clocale>

#define VDTL_GUI_TEST_MAIN(TestClass)                                                   \
    int main(int argc, char *argv[])                                                    \
    {                                                                                   \
        QApplication app(argc, argv);                                                   \
        std::setlocale(LC_NUMERIC, "C");                                                \
        QApplication::setOrganizationName(QStringLiteral("Vorna"));                     \
        QApplication::setApplicationName(QStringLiteral("VDTl"));                       \
        TestClass test;                                                                 \
        return QTest::qExec(&test, argc, argv);                                         \
    }

struct Editor {
    MemoryProfile profile;
    ScriptedPrompter prompter;
    ScriptedFileChooser files;
    TempDir dir;
    VdtlApplication vdtl{profile, prompter, files};

    // `arguments` follow the program name on the command line.
    explicit Editor(const QStringList &arguments = {}) { vdtl.InitInstance(QStringList{QStringLiteral("vdtl")} + arguments); }

    CMainFrame *frame() const { return vdtl.mainFrame(); }
    CVDTlApp &app() { return vdtl.app(); }
    CVDTlAlloyLibrary &library() { return *vdtl.app().library(); }
    CVDTlAlloyPage *page() const { return frame()->GetLeftView()->alloyPage(); }
    QTreeWidget *tree() const { return page()->tree(); }
    CVDTlElementView *elements() const { return frame()->GetElementView(); }

    // Writes the demo libraries and opens those named, through Library > Open Library.
    void open(const QStringList &names)
    {
        std::string error;
        writeDemoLibraries(dir.path(), error);
        for (const QString &name : names) {
            files.answer(dir.file(name.toStdString()).string());
            frame()->runCommand(CMainFrame::OpenLibrary);
        }
    }
    QTreeWidgetItem *root(int position) const { return tree()->topLevelItem(position); }
    QTreeWidgetItem *item(int position, int child) const { return root(position)->child(child); }

    void click(QTreeWidgetItem *item, Qt::KeyboardModifiers mods = {}) const
    {
        tree()->scrollToItem(item);
        QTest::mouseClick(tree()->viewport(), Qt::LeftButton, mods, tree()->visualItemRect(item).center());
    }
    // Right-clicks an item and chooses the entry of the pop-up menu that opens.
    void contextCommand(QTreeWidgetItem *item, const QString &entry) const
    {
        choosePopupEntry(entry);
        tree()->scrollToItem(item);
        const QPoint at = tree()->visualItemRect(item).center();
        QTest::mouseClick(tree()->viewport(), Qt::RightButton, {}, at);
        QContextMenuEvent event(QContextMenuEvent::Mouse, at, tree()->viewport()->mapToGlobal(at));
        QApplication::sendEvent(tree()->viewport(), &event);
    }
    // The next pop-up menu that opens gets entry chosen with the keyboard.
    static void choosePopupEntry(const QString &entry)
    {
        QTimer::singleShot(0, [entry] {
            auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
            if (!menu)
                return;
            for (QAction *a : menu->actions())
                if (a->text() == entry) {
                    menu->setActiveAction(a);
                    QTest::keyClick(menu, Qt::Key_Return);
                    return;
                }
            menu->close();
        });
    }
    QStringList childTexts(int position) const
    {
        QStringList texts;
        for (int i = 0; i < root(position)->childCount(); ++i)
            texts << item(position, i)->text(0);
        return texts;
    }
    // The open in-place editor of a view (closed ones wait for their deferred deletion).
    static QLineEdit *openEditor(QWidget *view)
    {
        for (QLineEdit *edit : view->findChildren<QLineEdit *>())
            if (edit->isVisible())
                return edit;
        return nullptr;
    }
    static QString cell(QTableWidget *table, int row, int column)
    {
        QTableWidgetItem *i = table->item(row, column);
        return i ? i->text() : QString();
    }
};
