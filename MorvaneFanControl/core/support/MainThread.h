#pragma once
// Results that hop back to the main thread. A hop is bound to an owner and is
// dropped when the owner is gone by the time the main loop gets to it.

#include <QCoreApplication>
#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <memory>
#include <utility>

namespace morvane {

namespace MainThread {

// Runs work on the main thread, unless owner has been destroyed by then.
template <class F>
void async(QObject* owner, F&& work) {
    QMetaObject::invokeMethod(owner, std::forward<F>(work), Qt::QueuedConnection);
}

// Runs work(owner) on the main thread while the weakly held owner still lives.
template <class T, class F>
void async(std::weak_ptr<T> owner, F&& work) {
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [owner = std::move(owner), work = std::forward<F>(work)]() mutable {
            if (auto strong = owner.lock()) work(*strong);
        },
        Qt::QueuedConnection);
}

}  // namespace MainThread

}  // namespace morvane
