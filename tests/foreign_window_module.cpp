// A window module from another build, as an install or an archive that mixes
// versions holds one: its entry point must never be reached. Built once
// naming a build of its own (ZARVIK_FOREIGN_BUILD) and once naming none, as a
// module from before builds were named. It says when it is loaded, as a
// module planted by another user would run its code then.
#include <cstdio>

namespace {

__attribute__((constructor)) void loaded() { std::fputs("the foreign window was loaded\n", stderr); }

}  // namespace

extern "C" {

#ifdef ZARVIK_FOREIGN_BUILD
extern __attribute__((visibility("default"))) const char zarvik_window_build_identity[] = ZARVIK_FOREIGN_BUILD;
#endif

__attribute__((visibility("default"))) int zarvik_run_window(const char*, int, char**) {
    std::fputs("the foreign window ran\n", stderr);
    return 0;
}
}
