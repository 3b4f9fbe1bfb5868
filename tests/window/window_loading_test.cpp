// The window is code loaded into the program: its module, and the Qt plugins
// Qt looks for. None may come from a place another user can write, nor from
// a qt.conf beside the program, and the module is checked before it is
// loaded (loading it runs its code).
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>

#include "support/test_support.h"

namespace zarvik {
namespace {

using testing::install_program;
using testing::run_program;
using testing::RunOptions;
using testing::TempFolder;
using testing::write_file;

constexpr uid_t kOtherUser = 4242;

void copy(const std::string& from, const std::string& to) {
    std::filesystem::copy_file(from, to, std::filesystem::copy_options::overwrite_existing);
}

struct LoadCase {
    const char* name;
    // Set up around the program in `folder` (ending in "/"); returns what
    // the refusal names.
    std::string (*prepare)(const std::string& folder);
    const char* doubt;  // "" when the window module is loaded
};

std::ostream& operator<<(std::ostream& out, const LoadCase& c) { return out << c.name; }

const std::string kModule = "libzarvik-window.so";

const LoadCase kLoadCases[] = {
    {"ModuleWritableByEveryone",
     [](const std::string& folder) {
         chmod((folder + kModule).c_str(), 0666);
         return folder + kModule;
     },
     " can be written by every user"},
    {"ModuleOfAnotherUser",
     [](const std::string& folder) {
         EXPECT_EQ(chown((folder + kModule).c_str(), kOtherUser, kOtherUser), 0);
         return folder + kModule;
     },
     " belongs to another user (uid 4242)"},
    {"FolderWritableByEveryone",
     [](const std::string& folder) {
         chmod(folder.c_str(), 0777);
         return folder;
     },
     " can be written by every user"},
    // Nobody could replace the module in a sticky folder, but anyone could
    // add a plugins folder beside it.
    {"StickyFolderWritableByEveryone",
     [](const std::string& folder) {
         chmod(folder.c_str(), 01777);
         return folder;
     },
     " can be written by every user"},
    {"FolderOfAnotherUser",
     [](const std::string& folder) {
         EXPECT_EQ(chown(folder.c_str(), kOtherUser, kOtherUser), 0);
         return folder;
     },
     " belongs to another user (uid 4242)"},
    {"FolderWritableByASharedGroup",
     [](const std::string& folder) {
         EXPECT_EQ(chown(folder.c_str(), getuid(), 100), 0);  // "users"
         chmod(folder.c_str(), 0775);
         return folder;
     },
     " can be written by the users of its group"},
    {"FolderAndModuleOfTheirOwn", [](const std::string& folder) { return folder; }, ""},
};

class WindowModule : public ::testing::TestWithParam<LoadCase> {};

// A module of another build stands in for the window: it says when it is
// loaded, and its entry point returns at once.
TEST_P(WindowModule, IsLoadedOnlyFromWhereNoOtherUserCanWrite) {
    if (getuid() != 0) GTEST_SKIP() << "playing another user needs root";
    TempFolder place;
    const std::string folder = place / "program/";
    ASSERT_EQ(mkdir(folder.c_str(), 0755), 0);
    const std::string program = install_program(folder);
    copy(ZARVIK_FOREIGN_WINDOW, folder + kModule);
    chmod((folder + kModule).c_str(), 0644);
    const std::string named = GetParam().prepare(folder);

    const auto run = run_program(program, {}, RunOptions{.environment = {"QT_QPA_PLATFORM=offscreen"}});

    EXPECT_EQ(run.exit_status, 1);
    if (*GetParam().doubt == '\0') {
        EXPECT_EQ(run.err.rfind("the foreign window was loaded\n", 0), 0u) << run.err;
        return;
    }
    EXPECT_EQ(run.err, "zarvik: the window is not loaded: " + named + GetParam().doubt +
                           ", and code put there would run as you; only what none but you, root or the program's "
                           "owner can change is loaded\n");
}

INSTANTIATE_TEST_SUITE_P(Places, WindowModule, ::testing::ValuesIn(kLoadCases),
                         [](const auto& info) { return std::string(info.param.name); });

// A Qt platform plugin planted where Qt would look: beside the program in a
// folder others can write, or where a qt.conf beside the program points.
// Neither is ever loaded; asked for the planted platform, Qt finds none.
TEST(QtPlugins, ArePlantedInVain) {
    if (getuid() != 0) GTEST_SKIP() << "the folder's owner must be played";
    struct Plant {
        const char* what;
        mode_t folder_mode;
        bool through_qt_conf;
    };
    for (const Plant& plant : {Plant{"beside the program, in a folder others can write", 0777, false},
                               Plant{"where a qt.conf beside the program points", 0755, true}}) {
        SCOPED_TRACE(plant.what);
        TempFolder place, elsewhere;
        const std::string folder = place / "program/";
        ASSERT_EQ(mkdir(folder.c_str(), 0755), 0);
        const std::string program = install_program(folder);
        const std::string plugins = plant.through_qt_conf ? elsewhere.path() : folder;
        ASSERT_EQ(mkdir((plugins + "platforms").c_str(), 0755), 0);
        copy(ZARVIK_PLANTED_PLUGIN, plugins + "platforms/libplanted.so");
        if (plant.through_qt_conf) write_file(folder + "qt.conf", "[Paths]\nPlugins=" + plugins + "\n");
        chmod(folder.c_str(), plant.folder_mode);

        const auto run = run_program(program, {}, RunOptions{.environment = {"QT_QPA_PLATFORM=zarvikplanted"}});

        EXPECT_EQ(run.err.find("the planted plugin"), std::string::npos) << run.err;
        EXPECT_FALSE(run.exited && run.exit_status == 0) << run.err;
    }
}

}  // namespace
}  // namespace zarvik
