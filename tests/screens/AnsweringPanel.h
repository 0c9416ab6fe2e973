#pragma once
// A file panel that answers every request with the next prepared location
// (none is a cancel) and records what it was asked.

#include <optional>
#include <vector>

#include "MorvaneFanControl/screens/dialogs/FilePanel.h"

namespace morvane::screentest {

class AnsweringPanel final : public FilePanel {
public:
    std::optional<QString> save(QWidget*, const Request& request) override {
        saves.push_back(request);
        return next();
    }
    std::optional<QString> open(QWidget*, const Request& request) override {
        opens.push_back(request);
        return next();
    }

    std::vector<std::optional<QString>> answers;
    std::vector<Request> saves;
    std::vector<Request> opens;

private:
    std::optional<QString> next() {
        if (answers.empty()) return std::nullopt;
        auto answer = answers.front();
        answers.erase(answers.begin());
        return answer;
    }
};

}  // namespace morvane::screentest
