// The command-line run, driven as a process: where the output lands, what is
// said on standard error, and the exit status.
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <ctime>
#include <filesystem>
#include <optional>

#include "front/executable_path.h"
#include "front/form1.h"
#include "support/test_support.h"

namespace zarvik {
namespace {

using testing::folder_entries;
using testing::install_program;
using testing::lines_of;
using testing::possible_output_names;
using testing::read_file;
using testing::run_program;
using testing::RunOptions;
using testing::TempFolder;
using testing::the_output_in;
using testing::write_file;

TEST(OutputFolder, IsTheProgramsFolderWithOneTrailingSlash) {
    EXPECT_EQ(folder_of("/usr/local/bin/zarvik"), "/usr/local/bin/");
    EXPECT_EQ(folder_of("/zarvik"), "/");
    EXPECT_EQ(folder_of("/a b/c\\d/zarvik"), "/a b/c\\d/");
}

class CommandLineRun : public ::testing::Test {
protected:
    void SetUp() override { program = install_program(program_folder.path()); }

    TempFolder program_folder;  // where the output must land
    TempFolder inputs;          // where the clips are, and the working directory
    std::string program;
};

TEST_F(CommandLineRun, JoinsIntoTheProgramsFolderInSortedOrder) {
    write_file(inputs / "c.mpg", "ccc");
    write_file(inputs / "A.mpg", "AA");
    mkdir((inputs / "b").c_str(), 0755);
    write_file(inputs / "b/b.mpg", "b");
    const std::time_t before = std::time(nullptr);

    const auto run = run_program(program, {"c.mpg", "A.mpg", inputs / "b/b.mpg"},
                                 RunOptions{.working_directory = inputs.path()});

    EXPECT_EQ(run.exit_status, 0);
    EXPECT_EQ(run.err, "");
    const std::string output = the_output_in(program_folder.path());
    EXPECT_EQ(run.out, output + "\n");  // the whole path, for out=$(zarvik ...)
    EXPECT_EQ(read_file(output), "AAbccc");  // by absolute path: A.mpg, b/b.mpg, c.mpg
    const auto names = possible_output_names(before);
    EXPECT_NE(std::find(names.begin(), names.end(), output.substr(output.rfind('/') + 1)), names.end());
    EXPECT_EQ(folder_entries(inputs.path()), (std::vector<std::string>{"A.mpg", "b", "c.mpg"}));
}

TEST_F(CommandLineRun, EachInputNotJoinedIsSaidAndTheRunFails) {
    write_file(inputs / "a", "a");
    write_file(inputs / "c", "c");
    mkdir((inputs / "b-folder").c_str(), 0755);
    const auto run = run_program(program, {"c", "nothere", "b-folder", "a", "-x", ""},
                                 RunOptions{.working_directory = inputs.path()});

    EXPECT_EQ(run.exit_status, 1);
    EXPECT_EQ(lines_of(run.err), (std::vector<std::string>{
                                     "zarvik: '': No such file or directory",
                                     "zarvik: -x: No such file or directory",
                                     "zarvik: b-folder: Is a folder",
                                     "zarvik: nothere: No such file or directory",
                                 }));
    EXPECT_EQ(read_file(the_output_in(program_folder.path())), "ac");
}

// A name with a control character is one quoted line wherever it is said:
// an input's, and the output's path on standard output, whose folder may
// hold one too.
TEST(ControlCharacterRun, NamesStayOneLineAndReachNoTerminal) {
    TempFolder top;
    const std::string folder = top / "Zarvik\nclips/";
    mkdir(folder.c_str(), 0755);
    const std::string program = install_program(folder);
    write_file(top / "a.mpg", "a");
    const auto run = run_program(program, {"a.mpg", "new\nline.mpg", "red\x1B[31m.mpg"},
                                 RunOptions{.working_directory = top.path()});

    EXPECT_EQ(run.exit_status, 1);
    EXPECT_EQ(run.err,
              "zarvik: 'new'$'\\n''line.mpg': No such file or directory\n"
              "zarvik: 'red'$'\\033''[31m.mpg': No such file or directory\n");
    const std::string output = the_output_in(folder);
    const std::string folder_shown = "'" + top.path() + "Zarvik'$'\\n''clips/";
    EXPECT_EQ(run.out, folder_shown + output.substr(output.rfind('/') + 1) + "'\n");
}

// The user's collation decides the order, whether the paths need it loaded
// (letters beyond ASCII, a language that orders ASCII its own way) or not.
TEST_F(CommandLineRun, OrderFollowsTheCollationLocale) {
    struct Case {
        const char* locale;
        std::vector<std::string> names;  // in the order expected
    };
    const Case cases[] = {
        {"en_US.UTF-8", {"a-c", "AB", "b", "c10", "c2"}},
        {"en_US.UTF-8", {"e", "\xC3\xA9", "f"}},     // é
        {"da_DK.UTF-8", {"ab", "b", "z", "aa"}},       // "aa" is the letter after z
        {"sv_SE.UTF-8", {"a", "z", "\xC3\xA4"}},     // ä after z
    };
    for (const Case& c : cases) {
        std::vector<std::string> reversed(c.names.rbegin(), c.names.rend());
        std::string expected;
        for (const std::string& name : c.names) {
            write_file(inputs / name, name + ";");
            expected += name + ";";
        }
        const auto run = run_program(program, reversed,
                                     RunOptions{.working_directory = inputs.path(),
                                                .environment = {std::string("LC_ALL=") + c.locale},
                                                .unset_environment = {"LC_ALL"}});
        EXPECT_EQ(run.exit_status, 0) << run.err;
        EXPECT_EQ(read_file(the_output_in(program_folder.path())), expected) << c.locale;
        for (const std::string& name : c.names) unlink((inputs / name).c_str());
        for (const std::string& output : testing::outputs_in(program_folder.path())) unlink(output.c_str());
    }
}

// When not one named input can be joined, an output would only be an empty
// file in place of the last good one: none is made. Inputs that are all empty
// but read are joined, into an empty output.
struct NothingToJoin {
    const char* name;
    std::vector<std::string> arguments;
    bool output_made;
};

class NothingToJoinRun : public CommandLineRun, public ::testing::WithParamInterface<NothingToJoin> {};

TEST_P(NothingToJoinRun, MakesAnOutputOnlyWhenAnInputWasRead) {
    write_file(inputs / "empty.mpg", "");
    write_file(inputs / "also-empty.mpg", "");
    mkdir((inputs / "folder").c_str(), 0755);
    // An earlier output under every name this run could take.
    const std::time_t now = std::time(nullptr);
    const std::vector<std::string> names = {output_file_name(now), output_file_name(now + 60)};
    for (const std::string& name : names) write_file(program_folder / name, "earlier");

    const auto run = run_program(program, GetParam().arguments, RunOptions{.working_directory = inputs.path()});

    int emptied = 0;
    std::string emptied_name;
    for (const std::string& name : names)
        if (read_file(program_folder / name).empty()) ++emptied, emptied_name = name;
    if (GetParam().output_made) {
        EXPECT_EQ(run.exit_status, 0);
        EXPECT_EQ(run.err, "zarvik: the earlier " + emptied_name + " is in the Trash\n");
        EXPECT_EQ(emptied, 1);
        EXPECT_EQ(run.out.substr(0, program_folder.path().size()), program_folder.path());
    } else {
        EXPECT_EQ(run.exit_status, 1);
        EXPECT_EQ(run.out, "");
        EXPECT_NE(run.err.find("zarvik: nothing joined; " + program_folder.path()), std::string::npos) << run.err;
        EXPECT_EQ(emptied, 0);
    }
}

INSTANTIATE_TEST_SUITE_P(Runs, NothingToJoinRun,
                         ::testing::Values(NothingToJoin{"EmptyArgument", {""}, false},
                                           NothingToJoin{"Folder", {"folder"}, false},
                                           NothingToJoin{"Mistyped", {"emty.mpg", "--help-me"}, false},
                                           NothingToJoin{"EmptyFiles", {"empty.mpg", "also-empty.mpg"}, true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(CommandLineRun, ClipsThatDoNotJoinWellAreJoinedAndNamedOnce) {
    // The first bytes decide: an MPEG stream named .mp4 is fine, an MP4 or a
    // text named .mpg is not.
    write_file(inputs / "a.mp4", std::string("\0\0\1\xBA", 4) + "mpeg");
    write_file(inputs / "b.mpg", std::string("\0\0\0\x18", 4) + "ftypisom-mp4");
    write_file(inputs / "c.mkv", "\x1A\x45\xDF\xA3-mkv");
    const std::string notes = "Notes on the clips: cut the first one after the titles, keep the rest.\n";
    write_file(inputs / "d.mpg", notes);  // picked up by mistake
    const auto run =
        run_program(program, {"c.mkv", "d.mpg", "b.mpg", "a.mp4"}, RunOptions{.working_directory = inputs.path()});

    EXPECT_EQ(run.exit_status, 0);
    const std::string warning = ", which does not join end to end: a player shows it only when it comes first, and then stops at its end";
    EXPECT_EQ(lines_of(run.err), (std::vector<std::string>{
                                     "zarvik: b.mpg: an MP4 or QuickTime file" + warning,
                                     "zarvik: c.mkv: a Matroska or WebM file" + warning,
                                     "zarvik: d.mpg: a text file, not a video: it is joined as it stands, and a player "
                                     "shows nothing of it",
                                 }));
    EXPECT_EQ(read_file(the_output_in(program_folder.path())).size(), 8u + 16u + 8u + notes.size());
}

// What --help prints: the usage, whose first line is fixed.
std::string usage_of(const std::string& program) {
    const auto run = run_program(program, {"--help"});
    EXPECT_TRUE(run.out.starts_with("usage: zarvik [--] FILE...\n")) << run.out;
    return run.out;
}

// `text` with "{usage}" as --help prints it and "{output}" as one of the
// output paths a run started at `before` may have used.
std::vector<std::string> expected_texts(std::string text, const std::string& usage, const std::string& folder,
                                        std::time_t before) {
    if (const auto at = text.find("{usage}"); at != std::string::npos) text.replace(at, 7, usage);
    std::vector<std::string> texts;
    for (const std::string& name : possible_output_names(before)) {
        std::string one = text;
        for (std::size_t at; (at = one.find("{output}")) != std::string::npos;) one.replace(at, 8, folder + name);
        texts.push_back(one);
    }
    return texts;
}

::testing::AssertionResult one_of(const std::string& actual, const std::vector<std::string>& texts) {
    for (const std::string& text : texts)
        if (actual == text) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "said:\n" << actual << "\nnot:\n" << texts.front();
}

// Options are only ever the first argument, and a file of an option's name is
// still a file to join.
struct OptionCase {
    const char* name;
    std::vector<std::string> arguments;
    bool file_named_help;  // a file "--help" holding "H" in the working directory
    int exit_status;
    std::string out;                    // the whole of standard output, and of
    std::string err;                    // standard error (see expected_texts)
    std::optional<std::string> joined;  // the output's bytes; nullopt: no output made
};

class OptionRun : public CommandLineRun, public ::testing::WithParamInterface<OptionCase> {};

TEST_P(OptionRun, PrintsOrJoins) {
    const OptionCase& c = GetParam();
    write_file(inputs / "a", "a");
    if (c.file_named_help) write_file(inputs / "--help", "H");
    const std::string usage = usage_of(program);
    const std::time_t before = std::time(nullptr);
    const auto run = run_program(program, c.arguments, RunOptions{.working_directory = inputs.path()});

    EXPECT_EQ(run.exit_status, c.exit_status) << run.err;
    EXPECT_TRUE(one_of(run.out, expected_texts(c.out, usage, program_folder.path(), before)));
    EXPECT_TRUE(one_of(run.err, expected_texts(c.err, usage, program_folder.path(), before)));
    if (c.joined)
        EXPECT_EQ(read_file(the_output_in(program_folder.path())), *c.joined);
    else
        EXPECT_EQ(testing::outputs_in(program_folder.path()).size(), 0u);
}

INSTANTIATE_TEST_SUITE_P(
    Options, OptionRun,
    ::testing::Values(
        OptionCase{"Help", {"--help"}, false, 0, "{usage}", "", std::nullopt},
        OptionCase{"Version", {"--version"}, false, 0, "zarvik " ZARVIK_VERSION "\n", "", std::nullopt},
        OptionCase{"HelpIsAFile", {"--help"}, true, 0, "{output}\n", "", "H"},
        OptionCase{"AfterDoubleDash", {"--", "--help", "a"}, true, 0, "{output}\n", "", "Ha"},
        OptionCase{"AfterDoubleDashNoSuchFile", {"--", "--version"}, false, 1, "",
                   "zarvik: --version: No such file or directory\nzarvik: nothing joined; {output} not made\n",
                   std::nullopt},
        OptionCase{"DoubleDashAlone", {"--"}, false, 1, "", "zarvik: no files after --\n{usage}", std::nullopt},
        OptionCase{"NotFirst", {"a", "--help"}, false, 1, "{output}\n", "zarvik: --help: No such file or directory\n",
                   "a"}),
    [](const auto& info) { return std::string(info.param.name); });

// A list of paths from a file or standard input, for more paths than a
// command line holds: joined with the command line's in one sorted order, each
// path byte for byte. A list that cannot be read whole, or is not what it was
// taken for, joins nothing.
struct ListCase {
    const char* name;
    std::vector<std::string> arguments;
    std::string list;            // the file "list" in the working directory
    std::string standard_input;  // "" reads as empty
    int exit_status;
    std::string err;            // the whole of standard error, or its first line when usage_follows
    bool usage_follows;
    std::optional<std::string> joined;  // the output's bytes; nullopt: no output made
};

class ListRun : public CommandLineRun, public ::testing::WithParamInterface<ListCase> {};

TEST_P(ListRun, JoinsTheListedPathsOrNothing) {
    const ListCase& c = GetParam();
    write_file(inputs / "a", "a");
    write_file(inputs / "B c", "B");
    write_file(inputs / "c", "c");
    write_file(inputs / "line\nbreak", "N");
    write_file(inputs / "\xff", "X");
    if (!c.list.empty()) write_file(inputs / "list", c.list);
    const auto run = run_program(program, c.arguments,
                                 RunOptions{.working_directory = inputs.path(), .standard_input = c.standard_input});

    EXPECT_EQ(run.exit_status, c.exit_status) << run.err;
    if (c.usage_follows)
        EXPECT_EQ(run.err.substr(0, run.err.find('\n') + 1), c.err);
    else
        EXPECT_EQ(run.err, c.err);
    if (c.joined) {
        EXPECT_EQ(read_file(the_output_in(program_folder.path())), *c.joined);
        EXPECT_EQ(run.out, the_output_in(program_folder.path()) + "\n");
    } else {
        EXPECT_EQ(testing::outputs_in(program_folder.path()).size(), 0u);
        EXPECT_EQ(run.out, "");
    }
}

const std::string kNulLine = "line 2 holds a NUL byte, which no path holds (for a NUL-separated list, add --null)";

INSTANTIATE_TEST_SUITE_P(
    Lists, ListRun,
    ::testing::Values(
        ListCase{"OneALine", {"--files-from", "list"}, "c\nB c\na\n", "", 0, "", false, "aBc"},
        ListCase{"LastLineUnendedEmptyLinesPassedOver", {"--files-from", "list"}, "\nc\n\nB c\n\na", "", 0, "", false, "aBc"},
        ListCase{"BlanksAreThePath", {"--files-from", "list"}, "c\na \n", "", 1,
                 "zarvik: a : No such file or directory\n", false, "c"},
        ListCase{"BytesThatAreNotText", {"--files-from", "list"}, "\xff\n", "", 0, "", false, "X"},
        ListCase{"NulSeparatedFromStandardInput", {"--null", "--files-from", "-"}, "", std::string("c\0line\nbreak\0a\0", 15), 0,
                 "", false, "acN"},
        ListCase{"ShortFormsUnended", {"-0", "--files-from=-"}, "", std::string("c\0a", 3), 0, "", false, "ac"},
        ListCase{"WithArguments", {"--files-from", "list", "--", "B c"}, "c\na\n", "", 0, "", false, "aBc"},
        ListCase{"TwoLists", {"--files-from", "list", "--files-from", "-"}, "c\n", "a\n", 0, "", false, "ac"},
        ListCase{"NulInALine", {"--files-from", "-"}, "", std::string("a\nc\0B c\n", 9), 1,
                 "zarvik: standard input: " + kNulLine + "; nothing joined\n", false, std::nullopt},
        ListCase{"NoSuchList", {"--files-from", "missing", "a"}, "", "", 1,
                 "zarvik: missing: No such file or directory; nothing joined\n", false, std::nullopt},
        ListCase{"AFolderForAList", {"--files-from", "."}, "", "", 1, "zarvik: .: Is a directory; nothing joined\n", false,
                 std::nullopt},
        ListCase{"EmptyList", {"--files-from", "-"}, "", "\n\n", 1, "zarvik: standard input: names no file; nothing joined\n",
                 false, std::nullopt},
        ListCase{"ListNotNamed", {"--files-from"}, "", "", 1,
                 "zarvik: --files-from needs a list: FILE, or - for standard input\n", true, std::nullopt},
        ListCase{"NullWithoutAList", {"-0", "a"}, "", "", 1, "zarvik: --null and -0 go with --files-from\n", true,
                 std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

// As with --help: `zarvik *` in a folder that holds a file named like an
// option joins that file.
TEST_F(CommandLineRun, AFileNamedLikeAListOptionIsJoined) {
    for (const char* name : {"--null", "-0", "--files-from"}) write_file(inputs / name, name);
    for (const char* name : {"--null", "-0", "--files-from"}) {
        const auto run = run_program(program, {name}, RunOptions{.working_directory = inputs.path()});
        EXPECT_EQ(run.exit_status, 0) << run.err;
        EXPECT_EQ(read_file(the_output_in(program_folder.path())), name);
        for (const std::string& output : testing::outputs_in(program_folder.path())) unlink(output.c_str());
    }
}

TEST_F(CommandLineRun, NoArgumentsJoinNothing) {
    // With no display to show the window on, it says so and ends.
    const std::string usage = usage_of(program);
    const auto run = run_program(program, {}, RunOptions{.working_directory = inputs.path(),
                                                        .unset_environment = {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}});
    EXPECT_EQ(run.exit_status, 1);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, "zarvik: no display to show the window on\n" + usage);
    for (const std::string& name : folder_entries(program_folder.path())) EXPECT_NE(name.substr(0, 4), "mpg-");
}

// The program hands its window module its own Form1: a module of another
// build (an install or an archive that mixes versions) is refused, named with
// both builds, before anything of it runs.
TEST_F(CommandLineRun, AWindowModuleOfAnotherBuildIsRefused) {
    const std::pair<const char*, const char*> modules[] = {{ZARVIK_FOREIGN_WINDOW, "zarvik 0.0 (built elsewhere)"},
                                                           {ZARVIK_NAMELESS_WINDOW, "names no build"}};
    for (const auto& [module, named] : modules) {
        std::filesystem::copy_file(module, program_folder / "libzarvik-window.so",
                                   std::filesystem::copy_options::overwrite_existing);
        const auto run = run_program(program, {}, RunOptions{.environment = {"QT_QPA_PLATFORM=offscreen"}});
        EXPECT_TRUE(run.exited) << "ended by signal " << run.signal;
        EXPECT_EQ(run.exit_status, 1) << module;
        EXPECT_EQ(run.err.find("the foreign window ran"), std::string::npos) << run.err;
        EXPECT_NE(run.err.find("libzarvik-window.so: the window module is from another build"), std::string::npos)
            << run.err;
        EXPECT_NE(run.err.find(named), std::string::npos) << run.err;
        EXPECT_NE(run.err.find("than this program (zarvik " ZARVIK_VERSION " (built "), std::string::npos) << run.err;
    }
}

// Permissions mean nothing to root, so these run as an unprivileged user.
class UnprivilegedRun : public CommandLineRun {
protected:
    void SetUp() override {
        CommandLineRun::SetUp();
        options.working_directory = inputs.path();
        options.as_user = testing::unprivileged_user_if_root();
        chmod(program_folder.path().c_str(), 0777);
    }
    RunOptions options;
};

TEST_F(UnprivilegedRun, ReadOnlyInputsAreJoinedUnreadableOnesSaid) {
    write_file(inputs / "a-read-only", "ro");
    chmod((inputs / "a-read-only").c_str(), 0444);
    write_file(inputs / "b-unreadable", "secret");
    chmod((inputs / "b-unreadable").c_str(), 0);
    const auto run = run_program(program, {"b-unreadable", "a-read-only"}, options);
    EXPECT_EQ(run.exit_status, 1);
    EXPECT_EQ(run.err, "zarvik: b-unreadable: Permission denied\n");
    EXPECT_EQ(read_file(the_output_in(program_folder.path())), "ro");
}

TEST_F(UnprivilegedRun, AFolderThatCannotBeWrittenIsSaid) {
    chmod(program_folder.path().c_str(), 0555);
    write_file(inputs / "a", "a");
    const std::time_t before = std::time(nullptr);
    const auto run = run_program(program, {"a"}, options);
    EXPECT_EQ(run.exit_status, 1);
    const auto names = possible_output_names(before);
    bool said = false;
    // And what to do about it: the outputs always go beside the program.
    const std::string folder_without_slash = program_folder.path().substr(0, program_folder.path().size() - 1);
    const std::string advice = "zarvik: Outputs go beside the program, in " + folder_without_slash +
                               ", where writing is not allowed: move the program to a folder of yours";
    for (const std::string& name : names)
        said |= run.err.rfind("zarvik: " + program_folder.path() + name + ": Permission denied\n" + advice, 0) == 0;
    EXPECT_TRUE(said) << run.err;
    for (const std::string& name : folder_entries(program_folder.path())) EXPECT_NE(name.substr(0, 4), "mpg-");
}

}  // namespace
}  // namespace zarvik
