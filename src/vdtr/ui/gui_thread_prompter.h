#pragma once
// A prompter that any thread may call: on the GUI thread it asks at once; from another
// thread (the receive thread's port errors) the message is posted to the GUI thread and
// shown there, and the caller goes on with OK. Only messages come from other threads; a
// question asked there is answered OK without waiting.

#include "common/prompter.h"

#include <QObject>

class GuiThreadPrompter : public QObject, public Prompter {
    Q_OBJECT
public:
    explicit GuiThreadPrompter(Prompter &target, QObject *parent = nullptr);

    using Prompter::ask;
    PromptAnswer ask(const Prompt &prompt) override;

private:
    Prompter &m_target;
};
