/*
 * Turns SIGTERM and SIGINT into a Qt signal through a socket pair. The handler writes the signal
 * number as one byte to the write end. A socket notifier on the read end wakes the event loop, and
 * each byte read emits quitRequested. The handler sees only an atomic copy of the write end, which
 * the destructor sets back to -1 after restoring the default handlers.
 */
#include "MorvaneFanControl/app/QuitSignals.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QSocketNotifier>
#include <atomic>
#include <cerrno>
#include <csignal>

namespace morvane {
namespace {

// The write end the handler uses, a copy of the number QuitSignals owns; the
// handler may touch nothing else.
std::atomic<int> handlerWriteEnd{-1};

extern "C" void onQuitSignal(int signal) {
    // write inside a handler may change errno, so it is restored for the interrupted code.
    const int saved = errno;
    const unsigned char byte = static_cast<unsigned char>(signal);
    if (const int fd = handlerWriteEnd.load(std::memory_order_relaxed); fd >= 0) {
        [[maybe_unused]] auto written = ::write(fd, &byte, 1);
    }
    errno = saved;
}

}  // namespace

QuitSignals::QuitSignals(QObject* parent) : QObject(parent) {
    int ends[2];
    // If the pair cannot be made, no handler is installed and notifier_ stays null, which the
    // destructor checks.
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, ends) != 0) return;
    readEnd_.reset(ends[0]);
    writeEnd_.reset(ends[1]);
    handlerWriteEnd.store(writeEnd_.get());
    notifier_ = new QSocketNotifier(readEnd_.get(), QSocketNotifier::Read, this);
    // Reads until the nonblocking socket is empty, so several signals that came before the loop
    // woke each emit.
    connect(notifier_, &QSocketNotifier::activated, this, [this] {
        unsigned char byte = 0;
        while (::read(readEnd_.get(), &byte, 1) == 1) emit quitRequested(byte);
    });
    struct sigaction action {};
    action.sa_handler = onQuitSignal;
    sigemptyset(&action.sa_mask);
    // System calls interrupted by the signal resume instead of failing with EINTR.
    action.sa_flags = SA_RESTART;
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGINT, &action, nullptr);
}

QuitSignals::~QuitSignals() {
    if (!notifier_) return;
    std::signal(SIGTERM, SIG_DFL);
    std::signal(SIGINT, SIG_DFL);
    handlerWriteEnd.store(-1);
    delete notifier_;
    // The ends close with their owners.
}

}  // namespace morvane
