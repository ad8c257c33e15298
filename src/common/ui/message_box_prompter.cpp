/*
 * Shows a Prompt as a modal QMessageBox over the active window. It maps the prompt's icon and
 * button set to Qt's, and maps the pressed button back to a PromptAnswer.
 */
#include "common/ui/message_box_prompter.h"

#include "common/ui/qt_text.h"
#include "common/ui/window_caption.h"

#include <QApplication>
#include <QMessageBox>

namespace {
QMessageBox::Icon iconOf(PromptIcon icon)
{
    switch (icon) {
    case PromptIcon::None:
        return QMessageBox::NoIcon;
    case PromptIcon::Information:
        return QMessageBox::Information;
    case PromptIcon::Warning:
        return QMessageBox::Warning;
    case PromptIcon::Error:
        return QMessageBox::Critical;
    case PromptIcon::Question:
        return QMessageBox::Question;
    }
    // Reached only for a value outside the enum.
    return QMessageBox::NoIcon;
}

QMessageBox::StandardButtons buttonsOf(PromptButtons buttons)
{
    switch (buttons) {
    case PromptButtons::Ok:
        return QMessageBox::Ok;
    case PromptButtons::OkCancel:
        return QMessageBox::Ok | QMessageBox::Cancel;
    case PromptButtons::YesNo:
        return QMessageBox::Yes | QMessageBox::No;
    case PromptButtons::YesNoCancel:
        return QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel;
    case PromptButtons::RetryCancel:
        return QMessageBox::Retry | QMessageBox::Cancel;
    }
    return QMessageBox::Ok;
}

PromptAnswer answerOf(int button)
{
    switch (button) {
    case QMessageBox::Ok:
        return PromptAnswer::Ok;
    case QMessageBox::Yes:
        return PromptAnswer::Yes;
    case QMessageBox::No:
        return PromptAnswer::No;
    case QMessageBox::Retry:
        return PromptAnswer::Retry;
    // Any other result, including a box closed by Escape or its close button, counts as Cancel.
    default:
        return PromptAnswer::Cancel;
    }
}
} // namespace

PromptAnswer MessageBoxPrompter::ask(const Prompt &prompt)
{
    // An empty caption falls back to the application's display name.
    const QString caption = prompt.caption.empty() ? QApplication::applicationDisplayName()
                                                   : toQString(prompt.caption);
    QMessageBox box(iconOf(prompt.icon), caption, toQString(prompt.text), buttonsOf(prompt.buttons),
                    QApplication::activeWindow());
    fitCaption(box);
    // Lets the prompt's closer end the box from outside; the answer is then Cancel.
    const PromptCloser::Open open(prompt.closer, [&box] { box.done(QMessageBox::Cancel); });
    return answerOf(box.exec());
}
