#pragma once

#include "kit/Binding.h"
#include "kit/Node.h"
#include "platform/Signal.h"

#include <concepts>
#include <functional>
#include <memory>
#include <string>
#include <typeindex>
#include <typeinfo>
#include <utility>
#include <vector>

namespace qc {

class Component;

// What a component needs of whatever shows it.
class ComponentHost {
public:
    // Some state the component shows changed: evaluate again on a later turn.
    virtual void setNeedsEvaluation() = 0;
    // The component is being destroyed while still attached.
    virtual void componentDestroyed(Component& component) = 0;

protected:
    ~ComponentHost() = default;
};

// A view with state of its own. It keeps that state as members and describes what it shows in body(),
// which its host calls again whenever the component (or an object it observes) changes. The host keeps
// the component alive across evaluations; onAppear and onDisappear bracket the time it is shown, so
// timers it owns are made in onAppear and dropped in onDisappear.
class Component {
public:
    Component() = default;
    Component(const Component&) = delete;
    Component& operator=(const Component&) = delete;
    virtual ~Component();

    virtual Node body() = 0;
    virtual void onAppear() {}
    virtual void onDisappear() {}

protected:
    // Asks the host for a new evaluation on a later turn; many requests in one turn make one evaluation.
    void invalidate();

    // Invalidates after every emission of signal (an object's objectWillChange, a field's `changed`),
    // for as long as this component lives.
    template <class... Args> void observe(Signal<Args...>& signal) {
        observations_.push_back(signal.connect([this](Args...) { invalidate(); }));
    }

    // Stores a new value of a state member and invalidates.
    template <class T> void setState(T& member, T value) {
        member = std::move(value);
        invalidate();
    }

    // A binding to a state member; writes invalidate.
    template <class T> Binding<T> bindState(T& member) {
        return Binding<T>{[&member] { return member; },
                          [this, &member](T value) { setState(member, value); }};
    }

private:
    friend class ComponentTree;
    ComponentHost* host_ = nullptr;
    std::vector<Connection> observations_;
};

// How a node embeds a component: made on the first evaluation that shows it, kept while a node with the
// same key and type stays at the same place in its parent's body, and given the new inputs (update) at
// every later evaluation.
struct ComponentSlot {
    std::string key;
    std::type_index type = typeid(void);
    std::function<std::unique_ptr<Component>()> make;
    std::function<void(Component&)> update; // may be empty
};

Node EmbedSlot(std::shared_ptr<const ComponentSlot> slot);

// Embeds a component of type T, built as T(args...) the first time. The arguments are copied (wrap an
// object the component should refer to in std::ref). When T has update(args...), every later evaluation
// calls it with that evaluation's arguments, so the component sees its inputs change while its own state
// stays; update() should only store the inputs, not invalidate.
template <class T, class... Args>
requires std::derived_from<T, Component> Node Embed(std::string key, Args... args) {
    auto slot = std::make_shared<ComponentSlot>();
    slot->key = std::move(key);
    slot->type = typeid(T);
    slot->make = [args...] { return std::make_unique<T>(args...); };
    if constexpr (requires(T & component, const Args&... a) { component.update(a...); }) {
        slot->update = [args...](Component& component) { static_cast<T&>(component).update(args...); };
    }
    return EmbedSlot(std::move(slot));
}

// "PopoverView" for qc::PopoverView: the type's name without namespaces, for dumps and messages.
std::string readableTypeName(const std::type_index& type);

} // namespace qc
