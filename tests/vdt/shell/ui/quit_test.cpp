// Quitting VDT with several windows whose files hold changes.

#include "app_fixture.h"

#include "support/ui/gui_test.h"
#include "vdt/framework/command_ids.h"

namespace {

// Two report windows of two files, each with a change not saved.
std::vector<CChildFrame *> twoChangedReports(App &app, QStringList &paths)
{
    // Each file holds one reading; the two names keep the windows apart by title.
    for (const char *name : {"first.vdt", "second.vdt"}) {
        ReadingFileBuilder file(5.0f);
        file.add(sampleReading(1));
        paths << app.write(file, name);
    }
    // Only the first file goes to start; the second opens through the application, giving two
    // report windows. A failed start returns an empty list, which the caller's size check catches.
    if (!app.start({paths[0]}))
        return {};
    app.vdt->app().OpenFileByType(paths[1].toStdString());
    const auto frames = app.frames();
    // Marking each document changed is what makes Exit ask about it.
    for (CChildFrame *frame : frames)
        frame->document()->SetModifiedFlag();
    return frames;
}

void chooseExit(App &app)
{
    // Triggers Exit through its action and settles, so the questions and any closing run to the
    // end before the checks.
    app.vdt->mainFrame()->commandAction(cmd::ID_APP_EXIT)->trigger();
    App::settle();
}

std::string saveQuestion(const QString &path)
{
    return "Save changes to " + path.toStdString() + "?";
}

} // namespace

class QuitTest : public QObject {
    Q_OBJECT
private slots:
    void cancelAtAnyQuestionKeepsEveryWindow_data()
    {
        QTest::addColumn<QList<int>>("answers");
        QTest::addColumn<bool>("firstSaved");
        // Each row lists the answers scripted in order; firstSaved says whether the first file was
        // saved by a Yes.
        QTest::newRow("No, then Cancel") << QList<int>{int(PromptAnswer::No), int(PromptAnswer::Cancel)} << false;
        QTest::newRow("Yes, then Cancel") << QList<int>{int(PromptAnswer::Yes), int(PromptAnswer::Cancel)} << true;
        QTest::newRow("Cancel at the first") << QList<int>{int(PromptAnswer::Cancel)} << false;
    }

    void cancelAtAnyQuestionKeepsEveryWindow()
    {
        QFETCH(QList<int>, answers);
        QFETCH(bool, firstSaved);
        App app;
        QStringList paths;
        QCOMPARE(twoChangedReports(app, paths).size(), std::size_t(2));
        for (int answer : answers)
            app.prompter.answer(static_cast<PromptAnswer>(answer));

        chooseExit(app);
        std::vector<std::string> asked{saveQuestion(paths[0]), saveQuestion(paths[1])};
        // Only as many questions as answers are expected, because a Cancel stops the asking.
        asked.resize(static_cast<std::size_t>(answers.size()));
        QCOMPARE(app.prompter.texts(), asked);
        QVERIFY(app.prompter.unexpected().empty());
        QVERIFY(app.vdt->mainFrame()->isVisible());
        // Both windows stay, in the order they were opened.
        QCOMPARE(App::titles(app.frames()), paths);
        QCOMPARE(app.frames()[0]->document()->IsModified(), !firstSaved);
        QVERIFY(app.frames()[1]->document()->IsModified());

        // The next try asks again about every change that is still not saved.
        app.prompter.clear();
        // On the second Exit each file still changed gets one No; when the first was saved, only
        // the second is asked.
        if (!firstSaved)
            app.prompter.answer(PromptAnswer::No);
        app.prompter.answer(PromptAnswer::No);
        chooseExit(app);
        QCOMPARE(app.prompter.texts().size(), std::size_t(firstSaved ? 1 : 2));
        QVERIFY(app.frames().empty());
        QVERIFY(!app.vdt->mainFrame()->isVisible());
    }
};

VDT_GUI_TEST_MAIN(QuitTest)
#include "quit_test.moc"
