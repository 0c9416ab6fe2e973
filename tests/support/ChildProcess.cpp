/*
 * Starts test programs with fork and execve: stdin, stdout and stderr are redirected to files,
 * /dev/null or pipes, optionally as another user, in the child's own process group, and with
 * SIGTERM sent to the child if the test dies. ChildProcess learns of the exit lazily: running()
 * reaps with waitpid WNOHANG and caches the status, and wait, signal and stop all go through it.
 * readLine buffers piped output and splits it into lines. run ties these together for one complete
 * run that captures output, and waitForExit polls a bare pid.
 */
#include "tests/support/ChildProcess.h"

#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <thread>

#include "tests/support/TimeLimits.h"

// The current process environment, copied into every child's environment.
extern char** environ;

namespace testsupport {
namespace {

// A killed child reports 128 plus the signal number, as shells do; any other state gives -1.
int exitStatus(int status) {
    if (WIFEXITED(status)) return WEXITSTATUS(status);
    if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
    return -1;
}

}  // namespace

// Entries without '=' are dropped, removed names go next, and extra is applied last so it
// overrides; the map returns the result sorted by name.
std::vector<std::string> environmentWith(const std::map<std::string, std::string>& extra,
                                         const std::vector<std::string>& removed) {
    std::map<std::string, std::string> merged;
    for (char** entry = environ; *entry; ++entry) {
        const std::string text = *entry;
        const auto equals = text.find('=');
        if (equals != std::string::npos) merged[text.substr(0, equals)] = text.substr(equals + 1);
    }
    for (const auto& name : removed) merged.erase(name);
    for (const auto& [key, value] : extra) merged[key] = value;
    std::vector<std::string> result;
    for (const auto& [key, value] : merged) result.push_back(key + "=" + value);
    return result;
}

// The pointers point into the strings' own buffers, so texts must outlive them and stay unchanged;
// the trailing null ends the list for execve.
std::vector<char*> pointers(std::vector<std::string>& texts) {
    std::vector<char*> result;
    for (auto& text : texts) result.push_back(text.data());
    result.push_back(nullptr);
    return result;
}

ChildProcess::ChildProcess(const std::filesystem::path& program, const std::vector<std::string>& arguments,
                           Options options) {
    std::vector<std::string> argv{program.string()};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    // Everything is built before fork, so the child only has to make async-signal-safe calls.
    std::vector<std::string> envp = environmentWith(options.environment);
    auto argvPointers = pointers(argv);
    auto envpPointers = pointers(envp);
    // An empty path means /dev/null; O_APPEND adds to an existing log instead of truncating it.
    const std::string errorPath = options.standardError.empty() ? "/dev/null" : options.standardError.string();

    int inputPipe[2] = {-1, -1};
    int outputPipe[2] = {-1, -1};
    // O_CLOEXEC closes the original pipe ends at exec; the copies dup2 makes on 0, 1 and 2 do not
    // carry the flag and stay open.
    if (options.pipes && (::pipe2(inputPipe, O_CLOEXEC) != 0 || ::pipe2(outputPipe, O_CLOEXEC) != 0)) {
        throw std::runtime_error("pipe failed");
    }
    const int errorFile = ::open(errorPath.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (errorFile < 0) throw std::runtime_error("cannot open " + errorPath);
    const std::string outputPath = options.standardOutput.empty() ? "/dev/null" : options.standardOutput.string();
    const int outputFile = ::open(outputPath.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (outputFile < 0) throw std::runtime_error("cannot open " + outputPath);

    // Recorded before fork so the child can tell whether this parent is still alive.
    const pid_t parent = ::getpid();
    pid_ = ::fork();
    if (pid_ < 0) throw std::runtime_error("fork failed");
    if (pid_ == 0) {
        // Only async-signal-safe calls from here to exec.
        const int null = ::open("/dev/null", O_RDWR | O_CLOEXEC);  // only its copies stay
        ::dup2(options.pipes ? inputPipe[0] : null, STDIN_FILENO);
        ::dup2(options.pipes ? outputPipe[1] : outputFile, STDOUT_FILENO);
        ::dup2(options.pipes && options.errorToOutput ? outputPipe[1] : errorFile, STDERR_FILENO);
        ::setpgid(0, 0);
        if (options.user) {
            // setgroups runs first, while the process still has the privilege to call it; the same
            // number serves as both uid and gid. Exit code 126 marks a failed change of user.
            if (::setgroups(0, nullptr) != 0 || ::setgid(*options.user) != 0 || ::setuid(*options.user) != 0) {
                ::_exit(126);
            }
        }
        // Set after the change of user, which clears it; a test that died
        // before this point has no child left either.
        ::prctl(PR_SET_PDEATHSIG, SIGTERM);
        // Exit code 125 marks a parent that died before PR_SET_PDEATHSIG took effect; 127 below
        // marks a failed execve.
        if (::getppid() != parent) ::_exit(125);
        ::execve(argvPointers[0], argvPointers.data(), envpPointers.data());
        ::_exit(127);
    }
    ::close(errorFile);
    ::close(outputFile);
    // The parent keeps only the write end of the child's input and the read end of its output.
    if (options.pipes) {
        ::close(inputPipe[0]);
        ::close(outputPipe[1]);
        input_ = inputPipe[1];
        output_ = outputPipe[0];
    }
}

// stop runs first, so the child has ended, or been killed, before its pipes close.
ChildProcess::~ChildProcess() {
    stop();
    if (input_ >= 0) ::close(input_);
    if (output_ >= 0) ::close(output_);
}

// Once waitpid has reaped the child its pid cannot be waited on again, so status_ is the only
// record of how it ended.
bool ChildProcess::running() {
    if (status_) return false;
    int status = 0;
    if (::waitpid(pid_, &status, WNOHANG) == pid_) {
        status_ = exitStatus(status);
        return false;
    }
    return true;
}

// A newline is appended; EINTR retries, partial writes continue from where they stopped, and any
// other error or a zero write gives up silently.
void ChildProcess::send(const std::string& line) {
    const std::string data = line + "\n";
    std::size_t done = 0;
    while (done < data.size()) {
        const ssize_t written = ::write(input_, data.data() + done, data.size() - done);
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) return;
        done += static_cast<std::size_t>(written);
    }
}

void ChildProcess::closeInput() {
    if (input_ >= 0) ::close(input_);
    input_ = -1;
}

void ChildProcess::closeOutput() {
    if (output_ >= 0) ::close(output_);
    output_ = -1;
}

// Lines already buffered are returned even past the deadline or after closeOutput. On end of file,
// none is returned and text after the last newline stays in the buffer.
std::optional<std::string> ChildProcess::readLine(std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + stretched(timeout);
    for (;;) {
        if (const auto end = buffered_.find('\n'); end != std::string::npos) {
            std::string line = buffered_.substr(0, end);
            buffered_.erase(0, end + 1);
            return line;
        }
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0 || output_ < 0) return std::nullopt;
        pollfd entry{output_, POLLIN, 0};
        // A poll timeout or interruption loops back so the deadline is checked again.
        if (::poll(&entry, 1, static_cast<int>(left.count())) <= 0) continue;
        char chunk[4096];
        const ssize_t count = ::read(output_, chunk, sizeof chunk);
        if (count < 0 && errno == EINTR) continue;
        if (count <= 0) return std::nullopt;
        buffered_.append(chunk, static_cast<std::size_t>(count));
    }
}

// Only a child that has not been reaped is signalled, so the signal never goes to a pid that could
// already belong to another process.
void ChildProcess::signal(int number) {
    if (running()) ::kill(pid_, number);
}

// Polls running() every 10 ms until the stretched deadline.
std::optional<int> ChildProcess::wait(std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + stretched(timeout);
    while (running()) {
        if (std::chrono::steady_clock::now() >= deadline) return std::nullopt;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return status_;
}

// SIGTERM first with 5 s to end, then SIGKILL with another 5 s.
void ChildProcess::stop() {
    if (pid_ <= 0 || !running()) return;
    ::kill(pid_, SIGTERM);
    if (!wait(std::chrono::seconds(5))) {
        ::kill(pid_, SIGKILL);
        wait(std::chrono::seconds(5));
    }
}

// Works for any child pid; it gives none when the child still runs at the deadline or when waitpid
// fails, for example because the pid was already reaped.
std::optional<int> waitForExit(pid_t pid, std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + stretched(timeout);
    for (;;) {
        int status = 0;
        const pid_t done = ::waitpid(pid, &status, WNOHANG);
        if (done == pid) return exitStatus(status);
        if (done < 0 || std::chrono::steady_clock::now() >= deadline) return std::nullopt;
        // A child's exit has no descriptor to wait on.
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

Result run(const std::filesystem::path& program, const std::vector<std::string>& arguments,
           const std::map<std::string, std::string>& environment, std::chrono::milliseconds timeout) {
    // Output and error share one pipe; closing the input at once means the child sees end of input
    // right away.
    ChildProcess process(program, arguments, {environment, std::nullopt, {}, true, true});
    process.closeInput();
    Result result;
    while (const auto line = process.readLine(timeout)) result.output += *line + "\n";
    result.status = process.wait(timeout).value_or(-1);
    return result;
}

}  // namespace testsupport
