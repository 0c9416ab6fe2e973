#pragma once
// Results that hop back to the main thread. A hop is bound to an owner and is
// dropped when the owner is gone by the time the main loop gets to it.

#include <QCoreApplication>
#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <memory>
#include <utility>

namespace morvane::MainThread {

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

// A hop to an object of the main thread for the connection queue or a worker
// thread to keep. The object is held weakly: a hop that reaches the main thread
// after the object was destroyed does nothing. Safe to copy and call on any
// thread (the weak reference is only read on the main thread).
template <class T>
class Hop {
public:
    explicit Hop(T* target) : target_(target) {}

    // Runs work(target) on the main thread, if the target still exists then.
    template <class F>
    void operator()(F&& work) const {
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [target = target_, work = std::forward<F>(work)]() mutable {
                if (T* object = target.data()) work(*object);
            },
            Qt::QueuedConnection);
    }

private:
    QPointer<T> target_;
};

// Made on the main thread.
template <class T>
Hop<T> to(T* target) {
    return Hop<T>(target);
}

// A handler that takes its arguments on any thread and runs work(target, arguments...) on the main thread.
template <class T, class F>
auto bind(T* target, F work) {
    return [hop = to(target), work = std::move(work)](const auto&... arguments) {
        hop([work, arguments...](T& object) { work(object, arguments...); });
    };
}

}  // namespace morvane::MainThread
