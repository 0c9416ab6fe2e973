#pragma once
// A two-way connection to a value owned elsewhere: the view reads the value
// when it draws and hands every change to the owner, who decides what a write
// does.

#include <functional>
#include <utility>

namespace morvane {

template <class T>
struct Binding {
    std::function<T()> get;
    std::function<void(const T&)> set;

    T operator()() const { return get(); }

    // A binding over a variable that outlives it.
    static Binding of(T& value) {
        return {[&value] { return value; }, [&value](const T& next) { value = next; }};
    }
};

}  // namespace morvane
