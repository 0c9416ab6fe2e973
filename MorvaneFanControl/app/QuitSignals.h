#pragma once
// SIGTERM and SIGINT (a logout, Ctrl-C in a terminal) end the application
// through its normal termination path: the handler only wakes the event loop,
// which then asks the application to quit.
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

signals:
    void quitRequested(int signal);

private:
    posix::FileDescriptor readEnd_;
    posix::FileDescriptor writeEnd_;
    QSocketNotifier* notifier_ = nullptr;
};

}  // namespace morvane
