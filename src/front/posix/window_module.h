// The drop window lives in a module of its own, loaded only for a window run,
// so that a command-line run loads no GUI library and needs no display.
#pragma once

#include <string>

namespace zarvik {

class Form1;

// The file name of the module, looked for beside the executable.
inline constexpr const char* kWindowModuleName = "libzarvik-window.so";
// The module's one entry point: shows the form's window and runs it until it
// is closed; returns the exit status.
inline constexpr const char* kWindowEntryPoint = "zarvik_run_window";
using WindowEntryPoint = int (*)(Form1* form, int argc, char** argv);
// The build the module comes from, a text the module exports: read before
// anything of the module is used, since a module from another build lays out
// Form1 its own way.
inline constexpr const char* kWindowBuildIdentity = "zarvik_window_build_identity";

// Why a module that names `module_build` (null: names none) cannot be used
// with this program; "" when it comes from this very build.
std::string foreign_build_problem(const char* module_build);

// Loads the module from `folder` and runs the window; on failure says why on
// standard error and returns 1.
int run_window(Form1& form, const std::string& folder, int argc, char** argv);

}  // namespace zarvik
