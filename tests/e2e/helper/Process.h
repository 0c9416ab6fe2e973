#pragma once
// A child process for end-to-end tests: started with its own environment and
// optionally as another user, its standard input and output on pipes and its
// standard error in a file, and stopped (SIGTERM, then SIGKILL) when the object
// goes, so that nothing a test starts outlives it.

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace e2e {

using namespace std::chrono_literals;

class Process {
public:
    struct Options {
        std::map<std::string, std::string> environment;  // added to the test's own
        std::optional<uid_t> user;                       // setgid/setuid before exec
        std::filesystem::path standardError;             // appended; /dev/null when empty
        bool pipes = false;                              // stdin and stdout on pipes
        bool errorToOutput = false;                      // with pipes: stderr joins stdout
    };

    Process(const std::filesystem::path& program, const std::vector<std::string>& arguments, Options options);
    ~Process();
    Process(const Process&) = delete;
    Process& operator=(const Process&) = delete;

    pid_t pid() const { return pid_; }
    bool running();

    // One line to its standard input.
    void send(const std::string& line);
    // Closes its standard input.
    void closeInput();
    // Closes the reading end of its standard output: its writes fail from now on.
    void closeOutput();
    // The next line of its standard output, without the line feed; none on end
    // of output or when none arrives within the timeout.
    std::optional<std::string> readLine(std::chrono::milliseconds timeout = 10s);

    void signal(int number);
    // Waits for the exit; the exit status, 128 + signal for a killed process,
    // none when it has not ended within the timeout.
    std::optional<int> wait(std::chrono::milliseconds timeout = 10s);
    // SIGTERM, a short wait, then SIGKILL.
    void stop();

private:
    pid_t pid_ = -1;
    std::optional<int> status_;
    int input_ = -1;
    int output_ = -1;
    std::string buffered_;
};

// Runs a program to its end and gives its exit status and its output (both streams).
struct Result {
    int status = -1;
    std::string output;
};
Result run(const std::filesystem::path& program, const std::vector<std::string>& arguments,
           const std::map<std::string, std::string>& environment = {}, std::chrono::milliseconds timeout = 30s);

// Polls until the condition holds or the timeout passes; tells which.
template <typename Condition>
bool eventually(Condition condition, std::chrono::milliseconds timeout = 10s);

}  // namespace e2e

#include "tests/e2e/helper/Eventually.inl"
