#pragma once

#include "platform/Signal.h"

#include <functional>
#include <utility>

namespace qc {

// A two-way connection to a value that lives elsewhere: a control reads it through get and writes
// through set.
template <class T> struct Binding {
    std::function<T()> get{};
    std::function<void(T)> set{};

    bool bound() const { return get && set; }

    // A binding that always reads value and ignores writes (a preview, a control shown read-only).
    static Binding constant(T value) {
        return Binding{[value] { return value; }, [](T) {}};
    }
};

// A binding to a published field: writes go through the field's setter, so its owner announces them.
template <class T> Binding<T> bind(Published<T>& field) {
    return Binding<T>{[&field] { return field.get(); }, [&field](T value) { field.set(std::move(value)); }};
}

} // namespace qc
