// zarvik.exe as a Windows user runs it, started by a Windows parent with an
// exact command line (CreateProcessW), in folders of the test's own: order,
// output name and place, exit status and messages, awkward inputs, an output
// held open, a kill during a join, and the texts Windows' own callers write.
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include <objbase.h>
#include <shlobj.h>
#include <shobjidl.h>

#include "front/report_words.h"
#include "support/temp_folder.h"
#include "join/join_engine.h"
#include "join/system_error.h"
#include "windows/wide_path.h"

namespace zarvik {
namespace {

namespace fs = std::filesystem;

fs::path own_folder() {
    std::wstring path(32768, L'\0');
    path.resize(GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size())));
    return fs::path(path).parent_path();
}

using testing::TempFolder;

void put(const fs::path& path, const std::string& bytes) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
}

std::string contents(const fs::path& path) {
    std::ifstream file(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), {});
}

// zarvik.exe copied into `folder`, so that its output lands there.
fs::path install_program(const fs::path& folder) {
    const fs::path program = folder / L"zarvik.exe";
    fs::create_directories(folder);
    fs::copy_file(own_folder() / ZARVIK_EXE, program);
    return program;
}

std::vector<std::string> names_in(const fs::path& folder, bool (*wanted)(const std::string&)) {
    std::vector<std::string> names;
    // Files come and go while a join runs: a listing never throws for that.
    std::error_code ignored;
    for (const auto& entry : fs::directory_iterator(folder, ignored)) {
        const std::string name = narrow(entry.path().filename().wstring());
        if (wanted(name)) names.push_back(name);
    }
    return names;
}

bool is_temporary(const std::string& name) { return name.starts_with(".zarvik-"); }

// The one output in `folder`; fails the test unless there is exactly one.
std::string the_output_in(const fs::path& folder) {
    const auto outputs = names_in(folder, testing::is_output_name);
    EXPECT_EQ(outputs.size(), 1u) << narrow(folder.wstring());
    return outputs.empty() ? std::string() : contents(folder / wide(outputs.front()));
}

struct Ran {
    DWORD exit_code = 0;
    std::string messages;  // standard output and error together
};

class Process {
public:
    // Starts `line`, exactly as written, in `folder`; its output goes to a pipe.
    Process(const std::wstring& line, const fs::path& folder) {
        SECURITY_ATTRIBUTES inheritable{sizeof inheritable, nullptr, TRUE};
        HANDLE write_end = nullptr;
        EXPECT_TRUE(CreatePipe(&read_end_, &write_end, &inheritable, 0));
        SetHandleInformation(read_end_, HANDLE_FLAG_INHERIT, 0);
        STARTUPINFOW startup{};
        startup.cb = sizeof startup;
        startup.dwFlags = STARTF_USESTDHANDLES;
        startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
        startup.hStdOutput = write_end;
        startup.hStdError = write_end;
        std::wstring text = line;
        const BOOL started = CreateProcessW(nullptr, text.data(), nullptr, nullptr, TRUE, 0, nullptr,
                                            folder.wstring().c_str(), &startup, &process_);
        const DWORD error = GetLastError();
        CloseHandle(write_end);
        EXPECT_TRUE(started) << "CreateProcessW failed: " << error;
    }
    ~Process() {
        if (!waited_) wait();
        CloseHandle(read_end_);
        CloseHandle(process_.hProcess);
        CloseHandle(process_.hThread);
    }
    void kill() { TerminateProcess(process_.hProcess, 9); }
    // Until the program ends, and what it wrote. The pipe is read as it
    // fills, not to its end: a process the program started may hold the
    // pipe's other end long after (wine's desktop, started by a prefix's
    // first window call, inherits it), and the end would never come.
    Ran wait() {
        waited_ = true;
        const ULONGLONG deadline = GetTickCount64() + 120000;
        bool ended = false;
        while (!ended && GetTickCount64() < deadline) {
            ended = WaitForSingleObject(process_.hProcess, 10) == WAIT_OBJECT_0;
            take_what_is_written();
        }
        Ran run;
        GetExitCodeProcess(process_.hProcess, &run.exit_code);
        // A console ends its lines in CR LF; compared here as plain lines.
        for (const char c : output_)
            if (c != '\r') run.messages += c;
        return run;
    }

private:
    void take_what_is_written() {
        char bytes[4096];
        for (DWORD ready = 0, got = 0;
             PeekNamedPipe(read_end_, nullptr, 0, nullptr, &ready, nullptr) && ready > 0 &&
             ReadFile(read_end_, bytes, std::min<DWORD>(ready, sizeof bytes), &got, nullptr) && got > 0;)
            output_.append(bytes, got);
    }

    PROCESS_INFORMATION process_{};
    HANDLE read_end_ = nullptr;
    bool waited_ = false;
    std::string output_;
};

// The lines the program said, whole.
std::vector<std::string> lines_of(const std::string& messages) {
    std::vector<std::string> lines;
    for (std::size_t at = 0; at < messages.size();) {
        const std::size_t end = std::min(messages.find('\n', at), messages.size());
        lines.push_back(messages.substr(at, end - at));
        at = end + 1;
    }
    return lines;
}

::testing::AssertionResult said_line(const Ran& run, const std::string& line) {
    const std::vector<std::string> lines = lines_of(run.messages);
    if (std::find(lines.begin(), lines.end(), line) != lines.end()) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "no line \"" << line << "\" in:\n" << run.messages;
}

// The system's words for an error, as the program says them.
std::string system_words(DWORD code) { return system_error_text(static_cast<int>(code)); }

// Runs the program with the text after its (quoted) name.
Ran run_program(const fs::path& program, const std::string& text, const fs::path& folder) {
    return Process(L"\"" + program.wstring() + L"\" " + wide(text), folder).wait();
}

TEST(Program, JoinsInSortedOrderIntoTheOutputBesideItself) {
    TempFolder place;
    const fs::path program = install_program(place.at("program"));
    put(place.at("in/c.mpg"), "c");
    put(place.at("in/A.mpg"), "AA");
    put(place.at("in/sub/b.mpg"), "bbb");
    const std::time_t before = std::time(nullptr);
    const Ran run = run_program(program, R"(c.mpg A.mpg "sub\b.mpg")", place.at("in"));
    EXPECT_EQ(run.exit_code, 0u) << run.messages;
    const auto outputs = names_in(place.at("program"), testing::is_output_name);
    ASSERT_EQ(outputs.size(), 1u);
    const std::string name = outputs.front();
    // Only the output's whole path, one line, for a script to go on with.
    EXPECT_EQ(run.messages, narrow((place.at("program") / wide(name)).wstring()) + "\n");
    EXPECT_TRUE(name == output_file_name(before) || name == output_file_name(std::time(nullptr))) << name;
    EXPECT_EQ(contents(place.at("program") / name), "AAcbbb");
    EXPECT_TRUE(names_in(place.at("program"), is_temporary).empty());
}

TEST(Program, CommandLineTextsAsWindowsCallersWriteThem) {
    struct Case {
        const char* what;
        std::string text;    // what follows the program's name
        std::string joined;  // the output's bytes; "" for no output
        DWORD exit_code;
    };
    const Case cases[] = {
        {"quoted paths", R"("in\b.mpg" "in\a.mpg")", "ab", 0},
        {"unquoted paths, as Send To and shortcuts give them", R"(in\b.mpg in\a.mpg)", "ab", 0},
        {"a blank in a quoted path, two blanks after it", R"("in\c d.mpg"  in\a.mpg)", "acd", 0},
        {"tabs between paths", "in\\b.mpg\tin\\a.mpg", "ab", 0},
        {"closing quote missing", R"("in\c d.mpg)", "cd", 0},
        {"only quotes: one empty path, nothing joined", R"("")", "", 1},
        {"a quoted blank: nothing joined", R"(" ")", "", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempFolder place;
        const fs::path program = install_program(place.folder());
        put(place.at("in/a.mpg"), "a");
        put(place.at("in/b.mpg"), "b");
        put(place.at("in/c d.mpg"), "cd");
        const Ran run = run_program(program, c.text, place.folder());
        EXPECT_EQ(run.exit_code, c.exit_code) << run.messages;
        if (c.joined.empty())
            EXPECT_TRUE(names_in(place.folder(), testing::is_output_name).empty());
        else
            EXPECT_EQ(the_output_in(place.folder()), c.joined);
    }
}

// cmd leaves patterns to the program, which expands them as Windows programs
// do, quoted too: * and ? are never part of a Windows name.
TEST(Program, PatternsNameTheFilesThatMatch) {
    struct Case {
        const char* what;
        std::string text;
        std::string joined;  // the output's bytes; "" for no output
        DWORD exit_code;
        std::string said;  // a line standard error must say; "" for none at all
    };
    const Case cases[] = {
        {"a pattern", "*.mpg", "ab", 0, ""},
        {"a pattern in a folder, another, a plain path", R"(sub\?.mpg c.tx? b.mpg)", "btd", 0, ""},
        {"a pattern with the folder's whole path", R"(PLACE\sub\*)", "d", 0, ""},
        {"a quoted pattern", R"("*.mpg")", "ab", 0, ""},
        {"a quoted folder with a blank, the pattern inside the quotes", R"("My Clips\*.mpg")", "e", 0, ""},
        {"a quoted folder with a blank, the pattern after the quotes", R"("My Clips"\?.mpg)", "e", 0, ""},
        {"the whole path quoted", R"("PLACE\My Clips\*.mp?")", "e", 0, ""},
        {"folders only a pattern matched are passed over", "*", "abt", 0, ""},
        {"a folder named is still said", "a.mpg sub", "a", 1, "zarvik: sub: Is a folder"},
        {"a pattern in the folder part is not expanded", R"(s*\d.mpg a.mpg)", "a", 1,
         R"(zarvik: s*\d.mpg: )" + system_words(ERROR_INVALID_NAME)},
        {"a pattern that matches nothing, with a file", "*.avi a.mpg", "a", 1, "zarvik: *.avi: no file matches"},
        {"only patterns that match nothing", "*.avi x?.mpg", "", 1, "zarvik: x?.mpg: no file matches"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempFolder place;
        const fs::path program = install_program(place.at("program"));
        put(place.at("a.mpg"), "a");
        put(place.at("b.mpg"), "b");
        put(place.at("c.txt"), "t");
        put(place.at("sub/d.mpg"), "d");
        put(place.at("My Clips/e.mpg"), "e");
        std::string text = c.text;
        if (const std::size_t at = text.find("PLACE"); at != std::string::npos)
            text.replace(at, 5, narrow(place.folder().wstring()));
        const Ran run = run_program(program, text, place.folder());
        EXPECT_EQ(run.exit_code, c.exit_code) << run.messages;
        if (c.joined.empty())
            EXPECT_TRUE(names_in(place.at("program"), testing::is_output_name).empty());
        else
            EXPECT_EQ(the_output_in(place.at("program")), c.joined);
        if (c.said.empty())
            EXPECT_EQ(run.messages.find("zarvik: "), std::string::npos) << run.messages;
        else
            EXPECT_TRUE(said_line(run, c.said));
    }
}

// One file comes at one place however it is spelled: ordered by its full
// path, with long names.
TEST(Program, InputsAreOrderedByTheirFullPaths) {
    TempFolder place;
    const fs::path program = install_program(place.at("program"));
    put(place.at("clips/a.mpg"), "a");
    put(place.at("clips/B.mpg"), "B");
    put(place.at("clips/c.mpg"), "c");
    put(place.at("clips/d e f.mpg"), "d");
    put(place.at("clips/de.mpg"), "e");
    std::string forward = narrow((place.at("clips")).wstring());
    std::replace(forward.begin(), forward.end(), '\\', '/');
    std::string text = forward + R"(/a.mpg ..\clips\B.mpg .\c.mpg)";
    std::string expected = "aBc";
    // "d e f.mpg" by its short name, which sorts after "de.mpg" where the
    // long one sorts before it (where the file system has short names).
    std::wstring short_name(MAX_PATH, L'\0');
    short_name.resize(GetShortPathNameW((place.at("clips/d e f.mpg")).c_str(), short_name.data(), MAX_PATH));
    if (!short_name.empty() && fs::path(short_name).filename() != L"d e f.mpg") {
        text += " de.mpg \"" + narrow(short_name) + "\"";
        expected += "de";
    }
    const Ran run = run_program(program, text, place.at("clips"));
    EXPECT_EQ(run.exit_code, 0u) << run.messages;
    EXPECT_EQ(the_output_in(place.at("program")), expected) << text;
}

TEST(Program, TextRightAfterAQuotedNameIsTheCommandLine) {
    TempFolder place;
    const fs::path program = install_program(place.folder());
    put(place.at("a.mpg"), "a");
    const Ran run = Process(L"\"" + program.wstring() + L"\"a.mpg", place.folder()).wait();
    EXPECT_EQ(run.exit_code, 0u) << run.messages;
    EXPECT_EQ(the_output_in(place.folder()), "a");
}

TEST(Program, InputsThatCannotBeJoinedAreNamedAndTheRestIsJoined) {
    TempFolder place;
    const fs::path program = install_program(place.folder());
    put(place.at("a.mpg"), "a");
    put(place.at("b.mpg"), "b");
    fs::create_directory(place.at("folder"));
    SetFileAttributesW((place.at("b.mpg")).c_str(), FILE_ATTRIBUTE_READONLY);  // read-only still joins
    const Ran run = run_program(program, "a.mpg missing.mpg folder NUL b.mpg", place.folder());
    SetFileAttributesW((place.at("b.mpg")).c_str(), FILE_ATTRIBUTE_NORMAL);
    EXPECT_EQ(run.exit_code, 1u);
    EXPECT_EQ(the_output_in(place.folder()), "ab");
    for (const std::string& line : {"zarvik: missing.mpg: " + system_words(ERROR_FILE_NOT_FOUND),
                                    std::string("zarvik: folder: Is a folder"),
                                    std::string("zarvik: NUL: Not a regular file")})
        EXPECT_TRUE(said_line(run, line));
}

// A list of paths in a file, in UTF-8, its lines ended the Windows way, is
// joined with the command line's paths; a NUL-separated one needs --null.
TEST(Program, AListOfFilesIsJoinedWithTheCommandLine) {
    struct Case {
        const char* text;
        DWORD exit_code;
        const char* joined;    // nullptr: no output
        const char* messages;  // apart from the output's path
    };
    const Case cases[] = {
        {"--files-from list.txt a.mpg", 0, "abd", ""},
        {"-0 --files-from nul-list.txt", 0, "ab", ""},
        {"--files-from nul-list.txt", 1, nullptr,
         "zarvik: nul-list.txt: line 1 holds a NUL byte, which no path holds (for a NUL-separated list, add "
         "--null); nothing joined\n"},
    };
    TempFolder place;
    const fs::path program = install_program(place.folder());
    put(place.at("a.mpg"), "a");
    put(place.at("b.mpg"), "b");
    put(place.at("d\xC3\xA9.mpg"), "d");
    put(place.at("list.txt"), "d\xC3\xA9.mpg\r\nb.mpg\r\n");
    put(place.at("nul-list.txt"), std::string("b.mpg\0a.mpg\0", 12));
    for (const Case& c : cases) {
        const Ran run = run_program(program, c.text, place.folder());
        EXPECT_EQ(run.exit_code, c.exit_code) << c.text << ": " << run.messages;
        const auto outputs = names_in(place.folder(), testing::is_output_name);
        if (c.joined) {
            EXPECT_EQ(the_output_in(place.folder()), c.joined) << c.text;
            if (!outputs.empty()) {
                EXPECT_EQ(run.messages, narrow((place.at(outputs.front())).wstring()) + "\n") << c.text;
            }
        } else {
            EXPECT_TRUE(outputs.empty()) << c.text;
            EXPECT_EQ(run.messages, c.messages) << c.text;
        }
        for (const std::string& name : outputs) fs::remove(place.at(name));
    }
}

TEST(Program, PathsLongerThan260CharactersWork) {
    TempFolder place;
    const fs::path program = install_program(place.folder());
    std::string deep = "in";
    while (deep.size() < 300) deep += "\\a-folder-name-of-some-length";
    put(fs::path(L"\\\\?\\" + (place.at(deep)).wstring()) / L"clip.mpg", "long");
    const Ran run = run_program(program, "\"" + narrow((place.at(deep)).wstring()) + "\\clip.mpg\"", place.folder());
    EXPECT_EQ(run.exit_code, 0u) << run.messages;
    EXPECT_EQ(the_output_in(place.folder()), "long");
}

// The earlier outputs of this minute and the next one, so that a run meets
// one whichever minute it starts in; returns their names.
std::vector<std::string> put_earlier_outputs(const TempFolder& place) {
    std::vector<std::string> names;
    const std::time_t now = std::time(nullptr);
    for (const std::time_t moment : {now, now + 60}) {
        names.push_back(output_file_name(moment));
        put(place.at(names.back()), "old");
    }
    return names;
}

// The name the new output took (it holds `bytes`), or "".
std::string new_output_name(const TempFolder& place, const std::string& bytes) {
    for (const std::string& name : names_in(place.folder(), testing::is_output_name))
        if (contents(place.at(name)) == bytes) return name;
    return "";
}

TEST(Program, AnEarlierOutputGoesToTheRecycleBinOrIsKeptBesideAndIsSaid) {
    TempFolder place;
    const fs::path program = install_program(place.folder());
    put(place.at("a.mpg"), "new");
    put_earlier_outputs(place);
    const Ran run = run_program(program, "a.mpg", place.folder());
    EXPECT_EQ(run.exit_code, 0u) << run.messages;
    const std::string name = new_output_name(place, "new");
    ASSERT_NE(name, "") << "the new output is not under its name";
    const std::string kept = name.substr(0, 8) + " (earlier).mpg";
    // Where the bin cannot surely take it (a drive it does not cover), it is
    // kept beside; either way it is said, and it is never simply gone.
    // The output's own path comes last, on standard output.
    const std::string output_line = narrow((place.at(name)).wstring()) + "\n";
    if (run.messages == "zarvik: the earlier " + name + " is in the Recycle Bin\n" + output_line) {
        EXPECT_FALSE(fs::exists(place.at(kept)));
    } else {
        EXPECT_EQ(run.messages, "zarvik: the earlier " + name + " is kept as " + kept + "\n" + output_line);
        EXPECT_EQ(contents(place.at(kept)), "old");
    }
    EXPECT_TRUE(names_in(place.folder(), is_temporary).empty());
}

TEST(Program, AnOutputHeldOpenElsewhereStaysAndTheNewOneIsKeptBeside) {
    TempFolder place;
    const fs::path program = install_program(place.folder());
    put(place.at("a.mpg"), "new");
    // Held open the way a player holds a clip: others may read, but not
    // delete or rename it.
    std::vector<HANDLE> held;
    for (const std::string& name : put_earlier_outputs(place))
        held.push_back(CreateFileW((place.at(name)).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0,
                                   nullptr));
    const Ran run = run_program(program, "a.mpg", place.folder());
    for (HANDLE handle : held) CloseHandle(handle);
    EXPECT_EQ(run.exit_code, 1u);
    for (const std::string& name : names_in(place.folder(), testing::is_output_name)) EXPECT_EQ(contents(place.at(name)), "old");
    // The finished join is not thrown away: kept under a name that says why.
    std::string said;
    for (const std::string& name : names_in(place.folder(), testing::is_output_name)) {
        const std::string kept = name.substr(0, 8) + " (name in use).mpg";
        if (fs::exists(place.at(kept))) {
            EXPECT_EQ(contents(place.at(kept)), "new");
            said = "zarvik: the earlier " + name + " is in use by another program; this join's output is kept as " +
                   kept + "\n";
        }
    }
    EXPECT_NE(said, "") << "the new output was not kept";
    EXPECT_EQ(run.messages, said);
    EXPECT_TRUE(names_in(place.folder(), is_temporary).empty());
}

// A shortcut made as Explorer makes one ("b.mpg - Shortcut.lnk").
void make_shortcut(const fs::path& shortcut, const fs::path& target) {
    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);  // once per thread; later calls only count
    IShellLinkW* link = nullptr;
    ASSERT_TRUE(SUCCEEDED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW,
                                           reinterpret_cast<void**>(&link))));
    link->SetPath(target.c_str());
    IPersistFile* file = nullptr;
    ASSERT_TRUE(SUCCEEDED(link->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&file))));
    EXPECT_TRUE(SUCCEEDED(file->Save(shortcut.c_str(), TRUE)));
    file->Release();
    link->Release();
}

TEST(Program, AShortcutIsJoinedAsWhatItPointsToAtTheEndOfItsChain) {
    TempFolder place;
    const fs::path program = install_program(place.at("program"));
    put(place.at("in/a.mpg"), "a");
    put(place.at("clips/b.mpg"), "bbb");
    put(place.at("clips/c.mpg"), "cc");
    put(place.at("in/not a shortcut.lnk"), "L");
    make_shortcut(place.at("in/b.mpg - Shortcut.lnk"), place.at("clips/b.mpg"));
    make_shortcut(place.at("clips/c.lnk"), place.at("clips/c.mpg"));
    make_shortcut(place.at("in/to c.lnk"), place.at("clips/c.lnk"));  // a shortcut to a shortcut
    make_shortcut(place.at("in/gone.lnk"), place.at("clips/not-there.mpg"));
    make_shortcut(place.at("in/loop one.lnk"), place.at("in/loop two.lnk"));
    make_shortcut(place.at("in/loop two.lnk"), place.at("in/loop one.lnk"));
    ASSERT_TRUE(fs::exists(place.at("in/b.mpg - Shortcut.lnk")));
    const std::string missing = narrow((place.at("clips") / "not-there.mpg").wstring());
    struct Case {
        const char* what;
        std::string text;
        std::string joined;  // "" for no output
        DWORD exit_code;
        std::vector<std::string> said;  // the lines of standard error, in order; {output}: the output's path
    };
    const Case cases[] = {
        // Ordered by where they lead: clips\ before in\.
        {"shortcuts to a file and to a shortcut", R"(a.mpg "b.mpg - Shortcut.lnk" "to c.lnk")", "bbbcca", 0, {}},
        {"a file only named like a shortcut is joined as it is", R"(a.mpg "not a shortcut.lnk")", "aL", 0, {}},
        {"a shortcut to a missing file is named, its bytes never joined",
         "a.mpg gone.lnk",
         "a",
         1,
         {"zarvik: gone.lnk: shortcut to a missing file (" + missing + ")"}},
        {"only shortcuts to nothing",
         R"(gone.lnk "loop one.lnk")",
         "",
         1,
         {"zarvik: gone.lnk: shortcut to a missing file (" + missing + ")",
          "zarvik: loop one.lnk: more than 16 shortcuts in a row (a loop?)",
          "zarvik: nothing joined; {output} not made"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (const std::string& name : names_in(place.at("program"), testing::is_output_name)) fs::remove(place.at("program") / name);
        const std::time_t before = std::time(nullptr);
        const Ran run = run_program(program, c.text, place.at("in"));
        const std::time_t after = std::time(nullptr);
        EXPECT_EQ(run.exit_code, c.exit_code) << run.messages;
        const auto outputs = names_in(place.at("program"), testing::is_output_name);
        if (c.joined.empty())
            EXPECT_TRUE(outputs.empty());
        else
            EXPECT_EQ(the_output_in(place.at("program")), c.joined);
        // Standard error's lines, whole, then the output's path on standard
        // output; the output is named for the minute the run began.
        const std::string printed =
            outputs.size() == 1 ? narrow((place.at("program") / wide(outputs.front())).wstring()) + "\n" : "";
        bool as_said = false;
        for (const std::time_t at : {before, after}) {
            const std::string output = narrow((place.at("program") / wide(output_file_name(at))).wstring());
            std::string said;
            for (std::string line : c.said) {
                if (const std::size_t place_of = line.find("{output}"); place_of != std::string::npos)
                    line.replace(place_of, 8, output);
                said += line + "\n";
            }
            as_said |= run.messages == said + printed;
        }
        EXPECT_TRUE(as_said) << run.messages;
    }
}

// Names beyond ASCII through a pipe: as UTF-8 (console_companion_test.sh
// looks at a console).
TEST(Program, NamesReachAPipeAsUtf8) {
    TempFolder place;
    const fs::path program = install_program(place.folder());
    const std::string name = "dossier \xC3\xA9 \xCF\x89.mpg";  // é, ω
    const Ran run = run_program(program, "\"" + name + "\"", place.folder());
    EXPECT_EQ(run.exit_code, 1u);
    const std::vector<std::string> lines = lines_of(run.messages);
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.front(), "zarvik: " + name + ": " + system_words(ERROR_FILE_NOT_FOUND)) << run.messages;
}

// A write that fails for want of room names the output's disk, not the input
// being copied.
TEST(Words, AFullOutputDiskIsSaidAsSuch) {
    JoinReport report;
    report.output_path = "C:\\Tools\\mpg-0504.mpg";
    InputReport input;
    input.path = "c.mpg";
    input.status = InputStatus::CannotWrite;
    for (const DWORD code : {ERROR_DISK_FULL, ERROR_HANDLE_DISK_FULL}) {
        input.error = static_cast<int>(code);
        EXPECT_EQ(not_joined_reason(report, input), "Not joined: the output's disk is full (mpg-0504.mpg)");
    }
    input.error = ERROR_ACCESS_DENIED;
    EXPECT_EQ(not_joined_reason(report, input), input_reason(input));
}

TEST(Program, LeftoverTemporariesAreClearedButNeverAnInput) {
    TempFolder place;
    const fs::path program = install_program(place.folder());
    put(place.at(".zarvik-aaaaaa.part"), "left by a run that died");
    put(place.at(".zarvik-bbbbbb.part"), "salvaged");
    const Ran run = run_program(program, ".zarvik-bbbbbb.part", place.folder());
    EXPECT_EQ(run.exit_code, 0u) << run.messages;
    EXPECT_EQ(the_output_in(place.folder()), "salvaged");
    EXPECT_EQ(names_in(place.folder(), is_temporary), std::vector<std::string>{".zarvik-bbbbbb.part"});
}

TEST(Program, AJoinKilledHalfWayLeavesNothingBehind) {
    TempFolder place;
    const fs::path program = install_program(place.folder());
    {
        // Big enough that the copy is still running when the test looks.
        std::ofstream big(place.at("big.mpg"), std::ios::binary);
        big.seekp((std::streamoff{4} << 30) - 1);
        big.put('x');
    }
    Process join(L"\"" + program.wstring() + L"\" big.mpg", place.folder());
    // Killed once bytes are being copied. (Between its creation and its
    // marking for removal, two calls apart, a temporary killed would keep its
    // name until the next run clears it away.)
    const auto copying = [&] {
        for (const std::string& name : names_in(place.folder(), is_temporary)) {
            std::error_code unknown;
            if (fs::file_size(place.at(name), unknown) > 0 && !unknown) return true;
        }
        return false;
    };
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!copying() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    ASSERT_TRUE(copying()) << "the join never started copying";
    join.kill();
    join.wait();
    // The system removes the file marked for removal once the dead process's
    // handles are closed, which may take a moment.
    const auto settled = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!names_in(place.folder(), is_temporary).empty() && std::chrono::steady_clock::now() < settled)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_TRUE(names_in(place.folder(), is_temporary).empty());
    EXPECT_TRUE(names_in(place.folder(), testing::is_output_name).empty());
}

}  // namespace
}  // namespace zarvik
