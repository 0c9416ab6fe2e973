#pragma once
// A child process for tests: started with its own environment and optionally as
// another user, its standard input and output on pipes or in files and its
// standard error in a file. It is stopped (SIGTERM, then SIGKILL) when the
// object goes, and it gets SIGTERM when the test process dies without
// unwinding, so that nothing a test starts outlives it.

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace testsupport {

using namespace std::chrono_literals;

class ChildProcess {
public:
    struct Options {
        std::map<std::string, std::string> environment;  // added to the test's own
        std::optional<uid_t> user;                       // setgid/setuid before exec
        std::filesystem::path standardError;             // appended; /dev/null when empty
        bool pipes = false;                              // stdin and stdout on pipes
        bool errorToOutput = false;                      // with pipes: stderr joins stdout
        std::filesystem::path standardOutput = {};       // without pipes: appended; /dev/null when empty
    };

    ChildProcess(const std::filesystem::path& program, const std::vector<std::string>& arguments, Options options);
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    pid_t pid() const { return pid_; }
    bool running();

    // One line to its standard input.
    void send(const std::string& line);
    // Closes its standard input.
    void closeInput();
    // Closes the reading end of its standard output: its writes fail from now on.
    void closeOutput();
    // The next line of its standard output, without the line feed; none on end
    // of output or when none arrives within the timeout. Every timeout here is
    // stretched by the test time factor (see TimeLimits.h).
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

// This process's environment without the variables named in removed, with
// extra set over it, as "NAME=value" texts; and those texts (or arguments) as
// the null-terminated array exec takes, pointing into them.
std::vector<std::string> environmentWith(const std::map<std::string, std::string>& extra,
                                         const std::vector<std::string>& removed = {});
std::vector<char*> pointers(std::vector<std::string>& texts);

// Waits for a child of this process (one forked by the test itself) for at most
// timeout; its exit status, 128 + signal for a killed one, none while it runs.
std::optional<int> waitForExit(pid_t pid, std::chrono::milliseconds timeout);

// Runs a program to its end and gives its exit status and its output (both streams).
struct Result {
    int status = -1;
    std::string output;
};
Result run(const std::filesystem::path& program, const std::vector<std::string>& arguments,
           const std::map<std::string, std::string>& environment = {}, std::chrono::milliseconds timeout = 30s);

}  // namespace testsupport
