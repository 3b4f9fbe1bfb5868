#include "front/posix/window_module.h"

#include <dlfcn.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "front/build_identity.h"
#include "front/command_line_words.h"
#include "front/posix/loadable_file.h"
#include "front/program_options.h"
#include "front/say.h"

namespace zarvik {

namespace {

bool set(const char* variable) {
    const char* value = std::getenv(variable);
    return value != nullptr && *value != '\0';
}

}  // namespace

std::string foreign_build_problem(const char* module_build) {
    if (module_build != nullptr && std::string(module_build) == ZARVIK_BUILD_IDENTITY) return "";
    return window_of_another_build(module_build != nullptr ? module_build : "", ZARVIK_BUILD_IDENTITY);
}

int run_window(const std::string& folder, int argc, char** argv) {
    // Over ssh or on a console there is nothing to show the window on; say
    // how the program is used there instead of letting the toolkit abort.
    if (!set("DISPLAY") && !set("WAYLAND_DISPLAY") && !set("QT_QPA_PLATFORM")) {
        say(no_display());
        print_usage(stderr);
        return 1;
    }
    const std::string path = folder + kWindowModuleName;
    // Loading runs the module's constructors, and Qt then looks for plugins
    // beside the program: both places are checked first, and the file
    // checked is the one loaded.
    const LoadableFile loadable = open_loadable(folder, kWindowModuleName);
    if (loadable.fd < 0 && !loadable.untrusted) {
        say(window_not_loaded(loadable.problem));
        return 1;
    }
    if (loadable.fd < 0) {
        say(window_not_trusted(loadable.problem));
        return 1;
    }
    const std::string opened = "/proc/self/fd/" + std::to_string(loadable.fd);
    // Lazily bound, as a program linked with Qt is: binding every function
    // the module and Qt's libraries import, at once, was about a third of
    // the time to the window's first frame. A missing library still fails
    // here; the module comes from the program's own build.
    void* module = dlopen(opened.c_str(), RTLD_LAZY | RTLD_LOCAL);
    close(loadable.fd);
    if (module == nullptr) {
        // Said with the module's own path, not the descriptor's it was loaded through.
        std::string why = dlerror();
        if (why.starts_with(opened)) why.replace(0, opened.size(), path);
        say(window_not_loaded(why));
        return 1;
    }
    const auto* module_build = static_cast<const char*>(dlsym(module, kWindowBuildIdentity));
    if (const std::string problem = foreign_build_problem(module_build); !problem.empty()) {
        say_about(path, problem);
        return 1;
    }
    auto entry = reinterpret_cast<WindowEntryPoint>(dlsym(module, kWindowEntryPoint));
    if (entry == nullptr) {
        say_about(path, std::string("no ") + kWindowEntryPoint);
        return 1;
    }
    // The module stays loaded until the program ends: Qt does not like being
    // unloaded under its own feet.
    return entry(folder.c_str(), argc, argv);
}

}  // namespace zarvik
