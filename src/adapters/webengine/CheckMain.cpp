// quietcurtain-webengine-check PLUGIN: whether the web engine can start here, asked by the program in
// a process of its own before it loads the engine into itself. The engine ends its process where it
// cannot run (as root with its sandbox on, without its resources); here that ends only this check.
// Exit status 0: it loaded a page; anything else: it cannot run (the reason is on stderr).
#include "adapters/qt/WebEnginePlugin.h"

#include <cstdio>
#include <dlfcn.h>

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: quietcurtain-webengine-check PLUGIN\n");
        return 2;
    }
    void* plugin = ::dlopen(argv[1], RTLD_NOW | RTLD_LOCAL);
    if (!plugin) {
        std::fprintf(stderr, "cannot load the web engine plugin: %s\n", ::dlerror());
        return 6;
    }
    auto check = reinterpret_cast<qc::CheckEngine>(::dlsym(plugin, qc::kCheckEngine));
    if (!check) {
        std::fprintf(stderr, "%s is not the web engine plugin\n", argv[1]);
        return 6;
    }
    return check(argc, argv);
}
