#pragma once

#include "platform/Platform.h"

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeindex>
#include <unordered_map>
#include <vector>

namespace qc {

// The registry behind every X::shared(): one instance of each service per Services object. main() builds
// one around the desktop platform, each test one around a fresh SimPlatform. It knows no service type:
// the composition root (app/Composition.cpp) says who serves an interface that a lower layer owns.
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

    // The instance of T, built on first use: by the factory provided for T, else as T(*this).
    template <class T> T& get() {
        if (T* found = find<T>()) return *found;
        auto factory = factories_.find(std::type_index(typeid(T)));
        if (factory != factories_.end()) {
            factory->second(*this);
            return *find<T>();
        }
        if constexpr (std::is_constructible_v<T, Services&> && !std::is_abstract_v<T>) {
            auto owned = std::make_unique<T>(*this);
            T& ref = *owned;
            adopt<T>(std::move(owned));
            return ref;
        } else {
            missingProvider(typeid(T).name());
        }
    }

    // The instance of T if it exists, without building it.
    template <class T> T* find() {
        auto it = index_.find(std::type_index(typeid(T)));
        return it == index_.end() ? nullptr : static_cast<T*>(it->second);
    }

    // Says who serves the interface I: factory(services) returns a std::unique_ptr to an implementation
    // of I, and runs on the first use of I.
    template <class I, class Factory> void provide(Factory factory) {
        factories_[std::type_index(typeid(I))] = [factory](Services& s) {
            std::unique_ptr<I> made = factory(s);
            s.adopt<I>(std::move(made));
        };
    }

    // Installs an instance before first use (a recorder in tests). Installing over an existing instance
    // is a programming error in every build: the one already handed out would silently keep serving.
    template <class T, class Impl> Impl& put(std::unique_ptr<Impl> instance) {
        if (find<T>()) alreadyInstalled(typeid(T).name());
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
    [[noreturn]] static void missingProvider(const char* type);
    [[noreturn]] static void alreadyInstalled(const char* type);

    Platform& platform_;
    Services* previous_ = nullptr;
    std::unordered_map<std::type_index, void*> index_;
    std::unordered_map<std::type_index, std::function<void(Services&)>> factories_;
    std::vector<std::pair<std::type_index, std::unique_ptr<Holder>>>
        owned_; // creation order; destroyed in reverse
};

// The current desktop's words for a text (platform/Wording.h); the text as written where no Services is
// current (a view function tested on its own).
std::string desktopText(std::string_view written, std::string_view detail = {});

} // namespace qc
