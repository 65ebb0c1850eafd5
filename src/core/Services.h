#pragma once

#include "platform/Platform.h"

#include <cassert>
#include <memory>
#include <typeindex>
#include <unordered_map>
#include <vector>

namespace qc {

// The registry behind every X::shared(): one instance of each service per Services object. main() builds
// one around the desktop platform, each test one around a fresh SimPlatform. It knows no service type.
class Services {
public:
    explicit Services(Platform& platform);
    ~Services();
    Services(const Services&) = delete;
    Services& operator=(const Services&) = delete;

    // The Services most recently constructed and not yet destroyed.
    static Services& current();
    static bool hasCurrent();

    Platform& platform() { return platform_; }

    // The instance of T, built as T(*this) on first use.
    template <class T> T& get() {
        if (T* found = find<T>()) return *found;
        auto owned = std::make_unique<T>(*this);
        T& ref = *owned;
        adopt<T>(std::move(owned));
        return ref;
    }

    // The instance of T if it exists, without building it.
    template <class T> T* find() {
        auto it = index_.find(std::type_index(typeid(T)));
        return it == index_.end() ? nullptr : static_cast<T*>(it->second);
    }

    // Installs an instance (a subclass, in tests that record what a service was asked) before first use.
    template <class T, class Impl> Impl& put(std::unique_ptr<Impl> instance) {
        assert(!find<T>());
        Impl& ref = *instance;
        adopt<T>(std::unique_ptr<T>(std::move(instance)));
        return ref;
    }

private:
    struct Holder {
        virtual ~Holder() = default;
    };
    template <class T> struct TypedHolder final : Holder {
        explicit TypedHolder(std::unique_ptr<T> p) : ptr(std::move(p)) {}
        std::unique_ptr<T> ptr;
    };
    template <class T> void adopt(std::unique_ptr<T> instance) {
        index_[std::type_index(typeid(T))] = instance.get();
        owned_.emplace_back(std::type_index(typeid(T)),
                            std::make_unique<TypedHolder<T>>(std::move(instance)));
    }

    Platform& platform_;
    Services* previous_ = nullptr;
    std::unordered_map<std::type_index, void*> index_;
    std::vector<std::pair<std::type_index, std::unique_ptr<Holder>>>
        owned_; // creation order; destroyed in reverse
};

} // namespace qc
