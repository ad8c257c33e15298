/*
 * Answers on the GUI thread directly, or waits on a blocking queued call from any other thread; if
 * that call cannot run, the answer stays Cancel.
 */
#include "vdtl/ui/worker_prompter.h"

#include <QThread>

WorkerThreadPrompter::WorkerThreadPrompter(Prompter &target, QObject *parent) : QObject(parent), m_target(target) {}

PromptAnswer WorkerThreadPrompter::ask(const Prompt &prompt)
{
    if (QThread::currentThread() == thread())
        return m_target.ask(prompt);
    PromptAnswer answer = PromptAnswer::Cancel;
    QMetaObject::invokeMethod(this, [this, &prompt, &answer] { answer = m_target.ask(prompt); },
                              Qt::BlockingQueuedConnection);
    return answer;
}
