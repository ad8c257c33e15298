#pragma once
// Real message boxes for tests that watch which boxes a step opens, which stay on the screen
// beside another, and how each was answered (also when something else closed it).

#include "common/ui/message_box_prompter.h"
#include "support/ui/gui_steps.h"

#include <QApplication>
#include <QMessageBox>
#include <QStringList>
#include <QTimer>
#include <QtTest>

#include <functional>
#include <map>

// Each box noted as it opens, with the answer it closed with.
class NotingMessageBoxes : public MessageBoxPrompter {
public:
    using Prompter::ask;
    PromptAnswer ask(const Prompt &prompt) override
    {
        opened.push_back(QString::fromStdString(prompt.text));
        const PromptAnswer answer = MessageBoxPrompter::ask(prompt);
        answers[QString::fromStdString(prompt.text)] = answer;
        return answer;
    }
    QStringList opened;
    std::map<QString, PromptAnswer> answers;
};

// The texts of the message boxes on the screen, but `except`.
inline QStringList visibleBoxes(const QWidget *except = nullptr)
{
    QStringList texts;
    for (QWidget *widget : QApplication::topLevelWidgets())
        if (auto *box = qobject_cast<QMessageBox *>(widget); box && box != except && box->isVisible())
            texts << box->text();
    return texts;
}

// Runs `step` on the next modal message box other than `over` once it is up.
inline void whenBoxOver(const QWidget *over, std::function<void(QMessageBox *)> step)
{
    auto *poll = new QTimer;
    poll->setInterval(5);
    QObject::connect(poll, &QTimer::timeout, [poll, over, step] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        if (!box || box == over)
            return;
        poll->stop();
        poll->deleteLater();
        if (QTest::qWaitForWindowExposed(box))
            step(box);
    });
    poll->start();
}

// What the screen showed when the device went away while a question was up: the question,
// the boxes still up beside the loss box, and those left once the loss box was answered OK.
struct LossOverQuestion {
    QString asked;
    QStringList besideTheLoss{QStringLiteral("the loss box never came")};
    QStringList afterTheLoss;
};

// Once the next question is up, runs `lose` (the analyzer goes away) and answers the loss box
// that should follow with OK, noting in `seen` what was on the screen.
inline void loseWhenAQuestionIsUp(std::function<void()> lose, LossOverQuestion &seen, int timeoutMs)
{
    whenModal<QMessageBox>([lose, &seen, timeoutMs](QMessageBox *question) {
        seen.asked = question->text();
        bool told = false;
        whenBoxOver(question, [&](QMessageBox *loss) {
            seen.besideTheLoss = visibleBoxes(loss);
            QTest::mouseClick(loss->button(QMessageBox::Ok), Qt::LeftButton);
            told = true;
        });
        lose();
        QTRY_VERIFY_WITH_TIMEOUT(told, timeoutMs);
        seen.afterTheLoss = visibleBoxes();
    });
}
