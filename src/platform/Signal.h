#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace qc {

// A subscription. Disconnects when destroyed, so a subscription lives exactly as long as its owner.
class Connection {
public:
    Connection() = default;
    explicit Connection(std::function<void()> disconnect) : disconnect_(std::move(disconnect)) {}
    Connection(Connection&& other) noexcept : disconnect_(std::exchange(other.disconnect_, nullptr)) {}
    Connection& operator=(Connection&& other) noexcept {
        if (this != &other) {
            disconnect();
            disconnect_ = std::exchange(other.disconnect_, nullptr);
        }
        return *this;
    }
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;
    ~Connection() { disconnect(); }

    void disconnect() {
        if (auto fn = std::exchange(disconnect_, nullptr)) fn();
    }
    bool connected() const { return static_cast<bool>(disconnect_); }

private:
    std::function<void()> disconnect_;
};

// A list of callbacks. Emission works on a snapshot: a slot connected during an emission is not called
// by it, a slot disconnected during an emission is not called after its disconnection.
template <class... Args> class Signal {
public:
    Signal() = default;
    Signal(const Signal&) = delete;
    Signal& operator=(const Signal&) = delete;

    [[nodiscard]] Connection connect(std::function<void(Args...)> fn) {
        auto slot = std::make_shared<Slot>(Slot{std::move(fn), true});
        slots_->push_back(slot);
        std::weak_ptr<std::vector<std::shared_ptr<Slot>>> weakList = slots_;
        std::weak_ptr<Slot> weakSlot = slot;
        return Connection([weakList, weakSlot] {
            auto s = weakSlot.lock();
            if (!s) return;
            s->alive = false;
            if (auto list = weakList.lock()) {
                std::erase(*list, s);
            }
        });
    }

    void emit(Args... args) const {
        auto snapshot = *slots_;
        for (const auto& slot : snapshot) {
            if (slot->alive) slot->fn(args...);
        }
    }
    void operator()(Args... args) const { emit(args...); }

    std::size_t slotCount() const { return slots_->size(); }

private:
    struct Slot {
        std::function<void(Args...)> fn;
        bool alive = true;
    };
    std::shared_ptr<std::vector<std::shared_ptr<Slot>>> slots_ =
        std::make_shared<std::vector<std::shared_ptr<Slot>>>();
};

// A published field of an observable object: every store first sends the owner's objectWillChange (also
// when the value is equal), then stores, then sends the field's own change signal with the new value.
// An optional didSet hook runs after the store with the old value. A store made while the hook runs
// (from inside it, or from anything it calls) waits until the hook has finished, and is then applied
// and announced with a hook run of its own: the hook always sees each value through, in order, so what
// it keeps in step with the field never misses a state.
template <class T> class Published {
public:
    Published(Signal<>& ownerWillChange, T initial = T{})
        : ownerWillChange_(ownerWillChange), value_(std::move(initial)) {}
    Published(const Published&) = delete;
    Published& operator=(const Published&) = delete;

    const T& get() const { return value_; }
    const T& operator()() const { return value_; }

    void set(T value) {
        if (inDidSet_) {
            deferred_.push_back(std::move(value));
            return;
        }
        store(std::move(value));
        while (!deferred_.empty()) {
            T next = std::move(deferred_.front());
            deferred_.erase(deferred_.begin());
            store(std::move(next));
        }
    }
    Published& operator=(T value) {
        set(std::move(value));
        return *this;
    }

    void setDidSet(std::function<void(const T& old)> hook) { didSet_ = std::move(hook); }

    // The field's own change publisher, sent after each store with the stored value.
    Signal<const T&> changed;

private:
    void store(T value) {
        ownerWillChange_.emit();
        T old = std::exchange(value_, std::move(value));
        changed.emit(value_);
        if (didSet_) {
            inDidSet_ = true;
            struct Reset {
                bool& flag;
                ~Reset() { flag = false; }
            } reset{inDidSet_};
            didSet_(old);
        }
    }

    Signal<>& ownerWillChange_;
    T value_;
    std::function<void(const T&)> didSet_;
    bool inDidSet_ = false;
    std::vector<T> deferred_; // stores made while the hook ran, applied after it in order
};

} // namespace qc
