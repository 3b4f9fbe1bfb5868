#include "front/window_module.h"

#include <dlfcn.h>

#include <cstdio>

namespace zarvik {

int run_window(Form1& form, const std::string& folder, int argc, char** argv) {
    const std::string path = folder + kWindowModuleName;
    void* module = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (module == nullptr) {
        std::fprintf(stderr, "zarvik: cannot load the window: %s\n", dlerror());
        return 1;
    }
    auto entry = reinterpret_cast<WindowEntryPoint>(dlsym(module, kWindowEntryPoint));
    if (entry == nullptr) {
        std::fprintf(stderr, "zarvik: %s: no %s\n", path.c_str(), kWindowEntryPoint);
        return 1;
    }
    // The module stays loaded until the program ends: Qt does not like being
    // unloaded under its own feet.
    return entry(&form, argc, argv);
}

}  // namespace zarvik
