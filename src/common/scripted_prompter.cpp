/*
 * ask logs every prompt before answering and takes answers from the front of the deque in the
 * order they were scripted; clear() empties the script and both logs, so one prompter can serve
 * several test steps.
 */
#include "common/scripted_prompter.h"

namespace {
PromptAnswer cautiousAnswer(PromptButtons buttons)
{
    switch (buttons) {
    case PromptButtons::Ok:
        return PromptAnswer::Ok;
    case PromptButtons::YesNo:
        return PromptAnswer::No;
    case PromptButtons::OkCancel:
    case PromptButtons::YesNoCancel:
    case PromptButtons::RetryCancel:
        return PromptAnswer::Cancel;
    }
    // Reached only for a buttons value outside the listed cases, which falls back to Cancel like
    // the multi-choice sets.
    return PromptAnswer::Cancel;
}
} // namespace

PromptAnswer ScriptedPrompter::ask(const Prompt &prompt)
{
    m_prompts.push_back(prompt);
    if (prompt.buttons == PromptButtons::Ok) {
        // A plain message consumes an Ok the script may hold for it, nothing else.
        if (!m_answers.empty() && m_answers.front() == PromptAnswer::Ok)
            m_answers.pop_front();
        return PromptAnswer::Ok;
    }
    if (m_answers.empty()) {
        m_unexpected.push_back(prompt);
        return cautiousAnswer(prompt.buttons);
    }
    // The scripted answer is returned unchecked against prompt.buttons, so the script must follow
    // the order in which the questions come.
    const auto answer = m_answers.front();
    m_answers.pop_front();
    return answer;
}

std::vector<std::string> ScriptedPrompter::texts() const
{
    std::vector<std::string> result;
    result.reserve(m_prompts.size());
    for (const auto &p : m_prompts)
        result.push_back(p.text);
    return result;
}

void ScriptedPrompter::clear()
{
    m_answers.clear();
    m_prompts.clear();
    m_unexpected.clear();
}
