#pragma once
// Test double of FileChooser: answers each file dialog with the next path of a script
// (nothing = Cancel) and records what each dialog was asked with.

#include "common/ui/file_chooser.h"

#include <deque>
#include <vector>

class ScriptedFileChooser : public FileChooser {
public:
    std::optional<std::string> openFile(QWidget *, const FileDialogRequest &request) override
    {
        return next(request);
    }
    std::optional<std::string> saveFile(QWidget *, const FileDialogRequest &request) override
    {
        return next(request);
    }

    void answer(std::optional<std::string> path) { m_answers.push_back(std::move(path)); }
    const std::vector<FileDialogRequest> &requests() const { return m_requests; }

private:
    std::optional<std::string> next(const FileDialogRequest &request)
    {
        m_requests.push_back(request);
        if (m_answers.empty())
            return std::nullopt;
        auto path = m_answers.front();
        m_answers.pop_front();
        return path;
    }

    std::deque<std::optional<std::string>> m_answers;
    std::vector<FileDialogRequest> m_requests;
};
