// A window module from another build, as an install or an archive that mixes
// versions holds one: its entry point must never be reached. Built once
// naming a build of its own (ZARVIK_FOREIGN_BUILD) and once naming none, as a
// module from before builds were named.
#include <cstdio>

extern "C" {

#ifdef ZARVIK_FOREIGN_BUILD
extern __attribute__((visibility("default"))) const char zarvik_window_build_identity[] = ZARVIK_FOREIGN_BUILD;
#endif

__attribute__((visibility("default"))) int zarvik_run_window(void*, int, char**) {
    std::fputs("the foreign window ran\n", stderr);
    return 0;
}
}
