// The drop window lives in a module of its own, loaded only for a window run,
// so that a command-line run loads no GUI library and needs no display.
#pragma once

#include <string>

namespace zarvik {

// The file name of the module, looked for beside the executable.
inline constexpr const char* kWindowModuleName = "libzarvik-window.so";
// The module's one entry point, a plain C function: makes the form for
// outputs in `output_folder` (ending in "/"), shows its window and runs it
// until it is closed; returns the exit status. Only text crosses: the module
// makes its own objects, so a module of another build cannot misread ours.
inline constexpr const char* kWindowEntryPoint = "zarvik_run_window";
using WindowEntryPoint = int (*)(const char* output_folder, int argc, char** argv);
// The build the module comes from, a text the module exports: a module of
// another build would show another version's window, so the program says so
// rather than mix the two.
inline constexpr const char* kWindowBuildIdentity = "zarvik_window_build_identity";

// Why a module that names `module_build` (null: names none) cannot be used
// with this program; "" when it comes from this very build.
std::string foreign_build_problem(const char* module_build);

// Loads the module from `folder` (the program's, where outputs go too) and
// runs the window; on failure says why on standard error and returns 1. A
// module, or a folder, that another user could change is not loaded.
int run_window(const std::string& folder, int argc, char** argv);

}  // namespace zarvik
