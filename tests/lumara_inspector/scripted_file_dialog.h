// A file dialog for the inspector's tests: answers each question with the next prepared path (empty:
// cancelled), and counts the questions and keeps the filters of the last one.
#pragma once

#include "lumara/inspector/file_dialog.h"

#include <filesystem>
#include <vector>

namespace zanth::test {

class ScriptedFileDialog : public Lumara::FileDialog {
public:
    std::filesystem::path openFile(std::span<const Filter> filters) override { return answer(filters); }
    std::filesystem::path saveFile(std::span<const Filter> filters) override { return answer(filters); }

    std::vector<std::filesystem::path> answers;
    int asked = 0;
    std::vector<Filter> lastFilters;

private:
    std::filesystem::path answer(std::span<const Filter> filters) {
        lastFilters.assign(filters.begin(), filters.end());
        ++asked;
        if (answers.empty()) return {};
        std::filesystem::path next = answers.front();
        answers.erase(answers.begin());
        return next;
    }
};

} // namespace zanth::test
