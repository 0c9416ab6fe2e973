/*
 * Ties a read callback to a Qt socket notifier on the descriptor; each activation calls it, and a
 * false result disables the notifier, which active then reports.
 */
#include "MorvaneFanControl/core/support/StreamNotifier.h"

#include <QSocketNotifier>

namespace morvane {

StreamNotifier::StreamNotifier(int fd, std::function<bool()> read)
    : read_(std::move(read)), notifier_(std::make_unique<QSocketNotifier>(fd, QSocketNotifier::Read)) {
    QObject::connect(notifier_.get(), &QSocketNotifier::activated, notifier_.get(), [this] {
        if (!read_()) notifier_->setEnabled(false);
    });
}

StreamNotifier::~StreamNotifier() = default;

bool StreamNotifier::active() const { return notifier_->isEnabled(); }

}  // namespace morvane
