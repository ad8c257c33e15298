#pragma once
// Test double of Prompter: records every prompt and answers questions from a script.
// A plain message (OK button only) needs no scripted answer. A question with no answer
// left is recorded as unexpected and answered with the cautious choice (Cancel or No),
// so a test that did not expect it can fail on unexpected().

#include "common/prompter.h"

#include <deque>
#include <initializer_list>
#include <vector>

class ScriptedPrompter : public Prompter {
public:
    ScriptedPrompter() = default;
    ScriptedPrompter(std::initializer_list<PromptAnswer> answers) : m_answers(answers) {}

    using Prompter::ask;
    PromptAnswer ask(const Prompt &prompt) override;

    void answer(PromptAnswer a) { m_answers.push_back(a); }

    const std::vector<Prompt> &prompts() const { return m_prompts; }
    std::vector<std::string> texts() const;
    const std::vector<Prompt> &unexpected() const { return m_unexpected; }
    std::size_t answersLeft() const { return m_answers.size(); }
    void clear();

private:
    std::deque<PromptAnswer> m_answers;
    std::vector<Prompt> m_prompts;
    std::vector<Prompt> m_unexpected;
};
