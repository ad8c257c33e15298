#pragma once
// The prompter of the link to the analyzer: a transfer runs on a worker thread, and its
// boxes must still be shown by the GUI thread. Asked on the GUI thread it asks its target
// at once; asked on another thread it hands the prompt to the GUI thread and waits for the
// answer, so the worker goes on only once the user has seen the box.
//
// The GUI thread never waits for the worker while the worker may be waiting here: it hears
// of the transfer's end by a queued call, and a teardown that must join the worker keeps
// handling events until it ends.

#include "common/prompter.h"

#include <QObject>

class WorkerThreadPrompter : public QObject, public Prompter {
    Q_OBJECT
public:
    // Lives on the thread that creates it, which must be the GUI thread.
    explicit WorkerThreadPrompter(Prompter &target, QObject *parent = nullptr);

    using Prompter::ask;
    PromptAnswer ask(const Prompt &prompt) override;

private:
    Prompter &m_target;
};
