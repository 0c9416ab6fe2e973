#pragma once
// A program on a pseudo-terminal of its own, as a user starts it from a shell:
// it leads a new session whose controlling terminal is the pseudo-terminal,
// and its process group is the terminal's foreground group, so what is typed
// (Ctrl-C) reaches it as it reaches a command in a terminal window.

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace e2e {

using namespace std::chrono_literals;

class Terminal {
public:
    // The environment is the test's own without its display and session bus,
    // with these entries added.
    Terminal(const std::filesystem::path& program, const std::vector<std::string>& arguments,
             const std::map<std::string, std::string>& environment);
    // Types Ctrl-C while the program runs and waits for its end; kills it when
    // it does not end.
    ~Terminal();
    Terminal(const Terminal&) = delete;
    Terminal& operator=(const Terminal&) = delete;

    pid_t pid() const { return pid_; }
    // Keys as typed: "\x03" is Ctrl-C.
    void type(const std::string& keys);
    // Reads what the program writes until the text is there; false when the
    // program ended or the time ran out first.
    bool waitFor(const std::string& text, std::chrono::milliseconds limit);
    // Everything it wrote so far.
    const std::string& output() const { return output_; }
    bool running();
    // Waits for its end, reading on meanwhile; its exit status (128 + signal),
    // none while it runs.
    std::optional<int> wait(std::chrono::milliseconds limit);

private:
    // Reads what is there within the time; false at the end of output.
    bool read(std::chrono::milliseconds limit);

    int master_ = -1;
    pid_t pid_ = -1;
    std::optional<int> status_;
    std::string output_;
};

}  // namespace e2e
