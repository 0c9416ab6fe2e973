#pragma once
// SIGTERM and SIGINT (a logout, Ctrl-C in a terminal) end the application
// through its normal termination path: the handler only wakes the event loop,
// which then asks the application to quit. Long work on the main thread, which
// keeps the loop from turning, asks pending() between its steps and stops.
#include <QObject>

#include "platform/posix/FileDescriptor.h"

class QSocketNotifier;

namespace morvane {

class QuitSignals : public QObject {
    Q_OBJECT
public:
    // Installs the handlers; one instance per process.
    explicit QuitSignals(QObject* parent = nullptr);
    ~QuitSignals() override;

    // A signal arrived that the event loop has not handled yet.
    bool pending() const;

signals:
    void quitRequested(int signal);

private:
    posix::FileDescriptor readEnd_;
    posix::FileDescriptor writeEnd_;
    QSocketNotifier* notifier_ = nullptr;
};

}  // namespace morvane
