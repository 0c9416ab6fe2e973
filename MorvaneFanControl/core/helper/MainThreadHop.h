#pragma once
// Hops from the connection queue or a worker thread to the main thread for an
// object of the main thread. The object is held weakly: a hop that reaches the
// main thread after the object was destroyed does nothing. Safe to copy and
// call on any thread (the weak reference is only read on the main thread).

#include <QCoreApplication>
#include <QMetaObject>
#include <QPointer>
#include <utility>

namespace morvane::MainThreadHop {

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

}  // namespace morvane::MainThreadHop
