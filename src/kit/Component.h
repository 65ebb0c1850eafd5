#pragma once

#include "kit/Binding.h"
#include "kit/Node.h"
#include "platform/Signal.h"

#include <concepts>
#include <cstdint>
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
    // Some state that component shows changed: evaluate again on a later turn.
    virtual void setNeedsEvaluation(Component& requester) = 0;
    // The component is being destroyed while still attached.
    virtual void componentDestroyed(Component& component) = 0;

protected:
    ~ComponentHost() = default;
};

// A view with state of its own. It keeps that state as members and describes what it shows in body(),
// which its host calls again whenever the component (or an object it observes) changes. The host keeps
// the component alive across evaluations; onAppear and onDisappear bracket the time it is shown, so
// timers it owns are made in onAppear and dropped in onDisappear.
//
// The user's writes need no code of the view's: when a control of the body writes its binding, or a
// button or tap handler of it runs, the host evaluates the component again on the next turn.
class Component {
public:
    Component();
    Component(const Component&) = delete;
    Component& operator=(const Component&) = delete;
    virtual ~Component();

    virtual Node body() = 0;
    virtual void onAppear() {}
    virtual void onDisappear() {}
    // Runs after every evaluation of a shown component, once the new tree is in place (after onAppear
    // for a component that just appeared). Work a view does when something it shows changed belongs
    // here, not in body(): compare what the last call saw with what is there now. A change this makes
    // is shown by one further evaluation on the next turn.
    virtual void onEvaluated() {}

protected:
    // Asks the host for a new evaluation on a later turn; many requests in one turn make one evaluation.
    // Asked while the host evaluates (from body(), or a signal emitted meanwhile), it makes one further
    // evaluation after this one, unless this component's body is still to be read in it (update()).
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
    // Held weakly by the callbacks of the nodes this component's body made, which invalidate it after a
    // write; emptied first on destruction, so a callback that outlives the component does nothing more.
    std::shared_ptr<Component*> self_;
    std::uint64_t bodyPass_ = 0; // the host's evaluation that last read body()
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
