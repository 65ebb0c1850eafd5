#pragma once

#include <memory>
#include <utility>

namespace qc {

// A value kept on the heap so that a type can hold values of itself (a node's background is a node).
// Copies are deep; a moved-from box is empty and may only be assigned to or destroyed.
template <class T> class Box {
public:
    // Taken by reference, so that a value is moved (or copied) once, straight onto the heap.
    Box(T&& value) : value_(std::make_unique<T>(std::move(value))) {}
    Box(const T& value) : value_(std::make_unique<T>(value)) {}
    Box(const Box& other) : value_(std::make_unique<T>(*other.value_)) {}
    Box(Box&&) noexcept = default;
    Box& operator=(const Box& other) {
        if (this != &other) value_ = std::make_unique<T>(*other.value_);
        return *this;
    }
    Box& operator=(Box&&) noexcept = default;
    ~Box() = default;

    T& operator*() { return *value_; }
    const T& operator*() const { return *value_; }
    T* operator->() { return value_.get(); }
    const T* operator->() const { return value_.get(); }

private:
    std::unique_ptr<T> value_;
};

} // namespace qc
