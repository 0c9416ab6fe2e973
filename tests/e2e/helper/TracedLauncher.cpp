// Runs a program under a tracer, as a debugger would: the child asks to be
// traced, then runs the program; every stop is continued, with its signal. The
// program ends with the launcher (PTRACE_O_EXITKILL).
//
//   traced_launcher PROGRAM [ARGUMENTS...]

#include <signal.h>
#include <sys/ptrace.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: traced_launcher PROGRAM [ARGUMENTS...]\n");
        return 2;
    }
    const pid_t child = ::fork();
    if (child < 0) return 1;
    if (child == 0) {
        if (::ptrace(PTRACE_TRACEME, 0, nullptr, nullptr) != 0) ::_exit(126);
        ::execv(argv[1], argv + 1);
        ::_exit(127);
    }
    bool optionsSet = false;
    for (;;) {
        int status = 0;
        if (::waitpid(child, &status, 0) != child) return 1;
        if (WIFEXITED(status)) return WEXITSTATUS(status);
        if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
        if (!optionsSet) {
            ::ptrace(PTRACE_SETOPTIONS, child, nullptr, reinterpret_cast<void*>(PTRACE_O_EXITKILL));
            optionsSet = true;
        }
        const int signal = WSTOPSIG(status) == SIGTRAP ? 0 : WSTOPSIG(status);
        ::ptrace(PTRACE_CONT, child, nullptr, reinterpret_cast<void*>(static_cast<long>(signal)));
    }
}
