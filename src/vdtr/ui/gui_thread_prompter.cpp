/*
 * On its own thread ask goes straight to the target; from elsewhere a copy of the prompt is queued
 * there and Ok returns immediately.
 */
#include "vdtr/ui/gui_thread_prompter.h"

#include <QThread>

GuiThreadPrompter::GuiThreadPrompter(Prompter &target, QObject *parent) : QObject(parent), m_target(target) {}

PromptAnswer GuiThreadPrompter::ask(const Prompt &prompt)
{
    if (QThread::currentThread() == thread())
        return m_target.ask(prompt);
    QMetaObject::invokeMethod(this, [this, prompt] { m_target.ask(prompt); }, Qt::QueuedConnection);
    return PromptAnswer::Ok;
}
