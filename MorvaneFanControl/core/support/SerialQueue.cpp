#include "MorvaneFanControl/core/support/SerialQueue.h"

#include <QMetaObject>

namespace morvane {

SerialQueue::SerialQueue(const std::string& label) : label_(label), context_(new QObject) {
    // The thread name is what debuggers and `top -H` show.
    thread_.setObjectName(QString::fromStdString(label));
    context_->moveToThread(&thread_);
    // The context goes when the thread's loop ends, on the thread itself, with
    // every timer and request parented to it.
    QObject::connect(&thread_, &QThread::finished, context_, &QObject::deleteLater);
    thread_.start();
}

SerialQueue::~SerialQueue() {
    // Work queued before this point still runs; quit is queued behind it.
    QMetaObject::invokeMethod(
        context_, [this] { thread_.quit(); }, Qt::QueuedConnection);
    thread_.wait();
}

void SerialQueue::async(std::function<void()> work) {
    QMetaObject::invokeMethod(context_, std::move(work), Qt::QueuedConnection);
}

bool SerialQueue::isCurrent() const { return QThread::currentThread() == &thread_; }

void SerialQueue::runBlocking(const std::function<void()>& work) {
    QMetaObject::invokeMethod(
        context_, [&work] { work(); }, Qt::BlockingQueuedConnection);
}

}  // namespace morvane
