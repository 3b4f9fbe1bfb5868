// The notifier: a process of its own that shows a run's notification on the
// session bus through libsystemd's sd-bus (loaded here only, so that other
// runs load nothing more), and waits for a click on its button.
#include <dlfcn.h>
#include <fcntl.h>
#include <spawn.h>
#include <systemd/sd-bus.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "front/command_line_words.h"
#include "front/join_outcome.h"
#include "front/posix/desktop_notification.h"
#include "join/copy.h"
#include "text/percent_encoded.h"
#include "text/utf8.h"

extern char** environ;

namespace zarvik {
namespace {

constexpr const char* kNotifications = "org.freedesktop.Notifications";
constexpr const char* kNotificationsPath = "/org/freedesktop/Notifications";
constexpr const char* kFileManager = "org.freedesktop.FileManager1";
constexpr const char* kFileManagerPath = "/org/freedesktop/FileManager1";
constexpr const char* kShowInFolderKey = "show-in-folder";
// A notification that could not be shown after the user's click gets no
// longer than that.
constexpr std::chrono::milliseconds kTimeToShow{1000};
using Deadline = std::chrono::steady_clock::time_point;
// An answer that has not come by then is not coming: the user has long moved on.
constexpr std::chrono::minutes kWaitForAnswer{10};

// The calls of libsystemd's sd-bus that are used, found when the library is
// loaded, each of the type its header declares, as a link would have taken it.
struct SdBus {
    decltype(&::sd_bus_open_user) open_user;
    decltype(&::sd_bus_is_ready) is_ready;
    decltype(&::sd_bus_flush_close_unref) flush_close_unref;
    decltype(&::sd_bus_close_unref) close_unref;
    decltype(&::sd_bus_message_new_method_call) message_new_method_call;
    decltype(&::sd_bus_message_append) message_append;
    decltype(&::sd_bus_message_append_strv) message_append_strv;
    decltype(&::sd_bus_call) call;
    decltype(&::sd_bus_call_method) call_method;
    decltype(&::sd_bus_message_enter_container) message_enter_container;
    decltype(&::sd_bus_message_read) message_read;
    decltype(&::sd_bus_message_is_signal) message_is_signal;
    decltype(&::sd_bus_message_unref) message_unref;
    decltype(&::sd_bus_match_signal) match_signal;
    decltype(&::sd_bus_process) process;
    decltype(&::sd_bus_wait) wait;
    decltype(&::sd_bus_error_free) error_free;
};

template <typename Function>
bool find(void* library, const char* name, Function& function) {
    function = reinterpret_cast<Function>(dlsym(library, name));
    return function != nullptr;
}

// Loaded once: a notifier shows one notification. Null, with `problem` set,
// when the library or one of its calls is missing.
const SdBus* sd_bus_library(std::string& problem) {
    static SdBus calls{};
    static bool loaded = false;
    if (loaded) return &calls;
    void* library = dlopen("libsystemd.so.0", RTLD_NOW | RTLD_LOCAL);
    loaded = library != nullptr && find(library, "sd_bus_open_user", calls.open_user) &&
             find(library, "sd_bus_is_ready", calls.is_ready) &&
             find(library, "sd_bus_flush_close_unref", calls.flush_close_unref) &&
             find(library, "sd_bus_close_unref", calls.close_unref) &&
             find(library, "sd_bus_message_new_method_call", calls.message_new_method_call) &&
             find(library, "sd_bus_message_append", calls.message_append) &&
             find(library, "sd_bus_message_append_strv", calls.message_append_strv) &&
             find(library, "sd_bus_call", calls.call) && find(library, "sd_bus_call_method", calls.call_method) &&
             find(library, "sd_bus_message_enter_container", calls.message_enter_container) &&
             find(library, "sd_bus_message_read", calls.message_read) &&
             find(library, "sd_bus_message_is_signal", calls.message_is_signal) &&
             find(library, "sd_bus_message_unref", calls.message_unref) &&
             find(library, "sd_bus_match_signal", calls.match_signal) &&
             find(library, "sd_bus_process", calls.process) && find(library, "sd_bus_wait", calls.wait) &&
             find(library, "sd_bus_error_free", calls.error_free);
    if (!loaded) {
        problem = dlerror();
        return nullptr;
    }
    return &calls;
}

// A failed call's reason: the bus's own words where it sent some (their
// first line: a server may send a whole traceback).
std::string failure(const SdBus& bus, int result, sd_bus_error& error) {
    std::string text = error.message != nullptr ? error.message : std::strerror(-result);
    bus.error_free(&error);
    return text.substr(0, text.find('\n'));
}

std::uint64_t microseconds_until(Deadline deadline) {
    const auto left = std::chrono::duration_cast<std::chrono::microseconds>(deadline - std::chrono::steady_clock::now());
    // 0 would mean sd-bus's own default of 25 s.
    return left.count() > 0 ? static_cast<std::uint64_t>(left.count()) : 1;
}

// A connection that has said hello to the bus by `deadline`. sd-bus would
// otherwise wait up to 90 s for a bus that accepts and never answers, and
// then blame the transport. A connection given up on is closed without a
// flush, which would wait for the bus too.
sd_bus* connect(const SdBus& calls, Deadline deadline, std::string& problem) {
    sd_bus* bus = nullptr;
    int result = calls.open_user(&bus);
    while (result >= 0 && (result = calls.is_ready(bus)) == 0) {
        result = calls.process(bus, nullptr);
        if (result != 0) continue;
        if (std::chrono::steady_clock::now() >= deadline) {
            problem = session_bus_did_not_answer();
            calls.close_unref(bus);
            return nullptr;
        }
        result = calls.wait(bus, microseconds_until(deadline));
        if (result >= 0) result = 0;
    }
    if (result < 0) {
        problem = session_bus_failed(std::strerror(-result));
        if (bus != nullptr) calls.close_unref(bus);
        return nullptr;
    }
    return bus;
}

// A call that timed out is said as the server not answering, not as the
// system's "Connection timed out".
std::string call_failure(const SdBus& calls, int result, sd_bus_error& error) {
    if (result == -ETIMEDOUT) {
        calls.error_free(&error);
        return notification_server_did_not_answer();
    }
    return failure(calls, result, error);
}

struct Capabilities {
    bool actions = false;
    bool body_markup = false;
};

bool ask_capabilities(const SdBus& calls, sd_bus* bus, Deadline deadline, Capabilities& capabilities,
                      std::string& problem) {
    sd_bus_error error{};
    sd_bus_message* message = nullptr;
    sd_bus_message* reply = nullptr;
    int result = calls.message_new_method_call(bus, &message, kNotifications, kNotificationsPath, kNotifications,
                                               "GetCapabilities");
    if (result >= 0) result = calls.call(bus, message, microseconds_until(deadline), &error, &reply);
    if (message != nullptr) calls.message_unref(message);
    if (result < 0) {
        problem = call_failure(calls, result, error);
        return false;
    }
    if (calls.message_enter_container(reply, 'a', "s") > 0) {
        const char* capability = nullptr;
        while (calls.message_read(reply, "s", &capability) > 0) {
            capabilities.actions |= std::strcmp(capability, "actions") == 0;
            capabilities.body_markup |= std::strcmp(capability, "body-markup") == 0;
        }
    }
    calls.message_unref(reply);
    return true;
}


// A server that reads markup would take "<" or "&" in a path for a tag.
std::string escaped_for_markup(const std::string& text) {
    std::string escaped;
    for (char c : text) {
        if (c == '&')
            escaped += "&amp;";
        else if (c == '<')
            escaped += "&lt;";
        else if (c == '>')
            escaped += "&gt;";
        else
            escaped += c;
    }
    return escaped;
}

// The notification's id, or 0 with `problem` set when it could not be shown.
std::uint32_t notify(const SdBus& calls, sd_bus* bus, const NotificationText& text, const Capabilities& capabilities,
                     bool with_button, Deadline deadline, std::string& problem) {
    sd_bus_message* message = nullptr;
    int result =
        calls.message_new_method_call(bus, &message, kNotifications, kNotificationsPath, kNotifications, "Notify");
    const std::string summary = valid_utf8(text.summary);
    const std::string body = valid_utf8(capabilities.body_markup ? escaped_for_markup(text.body) : text.body);
    std::string show_key = kShowInFolderKey, show_label = show_in_folder_button();
    char* button[] = {show_key.data(), show_label.data(), nullptr};
    char* no_button[] = {nullptr};
    // Urgency: normal (1); critical (2) when something was lost, so that it
    // stays until the user has seen it.
    const int urgency = text.failed ? 2 : 1;
    if (result >= 0)
        result =
            calls.message_append(message, "susss", "Zarvik", std::uint32_t{0}, "zarvik", summary.c_str(), body.c_str());
    if (result >= 0) result = calls.message_append_strv(message, with_button ? button : no_button);
    if (result >= 0)
        result =
            calls.message_append(message, "a{sv}i", 2u, "desktop-entry", "s", "zarvik", "urgency", "y", urgency, -1);
    sd_bus_error error{};
    sd_bus_message* reply = nullptr;
    if (result >= 0) result = calls.call(bus, message, microseconds_until(deadline), &error, &reply);
    if (message != nullptr) calls.message_unref(message);
    if (result < 0) {
        problem = call_failure(calls, result, error);
        return 0;
    }
    std::uint32_t id = 0;
    calls.message_read(reply, "u", &id);
    calls.message_unref(reply);
    if (id == 0) problem = notification_server_refused();
    return id;
}

// "file:///a%20b/mpg-2140.mpg"
std::string file_uri(const std::string& path) { return "file://" + percent_encoded(path, "/-._~"); }

// Run by argv, never through a shell: a path is only ever one argument.
bool spawn(std::vector<std::string> arguments) {
    std::vector<char*> argv;
    for (std::string& argument : arguments) argv.push_back(argument.data());
    argv.push_back(nullptr);
    pid_t child = 0;
    return posix_spawnp(&child, argv[0], nullptr, nullptr, argv.data(), environ) == 0;
}

// The file manager selects the output in its folder; without one that takes
// the request, the folder is opened by the desktop's own opener.
void show_in_folder(const SdBus& calls, sd_bus* bus, const std::string& output_path) {
    sd_bus_error error{};
    const int result = calls.call_method(bus, kFileManager, kFileManagerPath, kFileManager, "ShowItems", &error,
                                         nullptr, "ass", 1u, file_uri(output_path).c_str(), "");
    if (result >= 0) return;
    calls.error_free(&error);
    const std::string folder = output_path.substr(0, output_path.find_last_of('/') + 1);
    // Nobody reads this process's standard error: where nothing can open
    // the folder, a notification says so.
    if (!spawn({"xdg-open", folder}) && !spawn({"gio", "open", folder})) {
        std::string problem;
        const NotificationText text{.summary = no_program_to_open_folder(folder), .body = "", .output_made = false,
                                    .failed = true};
        notify(calls, bus, text, Capabilities{}, false, std::chrono::steady_clock::now() + kTimeToShow, problem);
    }
}

struct Answer {
    std::uint32_t id = 0;
    bool closed = false;
    bool show_in_folder = false;
};

int on_signal(sd_bus_message* message, void* data, sd_bus_error*) {
    Answer& answer = *static_cast<Answer*>(data);
    std::string unused;
    const SdBus& calls = *sd_bus_library(unused);
    std::uint32_t id = 0;
    if (calls.message_is_signal(message, kNotifications, "ActionInvoked") > 0) {
        const char* key = nullptr;
        if (calls.message_read(message, "us", &id, &key) > 0 && id == answer.id &&
            std::strcmp(key, kShowInFolderKey) == 0)
            answer.show_in_folder = answer.closed = true;
    } else if (calls.message_is_signal(message, kNotifications, "NotificationClosed") > 0) {
        std::uint32_t reason = 0;
        if (calls.message_read(message, "uu", &id, &reason) > 0 && id == answer.id) answer.closed = true;
    }
    return 0;
}

// Tells the run that started this process whether the notification is shown
// (kNotificationShown) or why not, and lets go of the run's pipe.
void tell_the_run(const std::string& word) {
    write_all(STDOUT_FILENO, word);
    const int null = open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (null < 0 || dup2(null, STDOUT_FILENO) < 0) close(STDOUT_FILENO);
    if (null >= 0) close(null);
}

// Shows the notification by `deadline`; with a button, the connection
// listens for the answer. Null, with `problem` set, when it could not.
sd_bus* show(const SdBus& calls, const NotificationText& text, bool with_button, Answer& answer,
             Deadline deadline, std::string& problem) {
    sd_bus* bus = connect(calls, deadline, problem);
    if (bus == nullptr) return nullptr;
    Capabilities capabilities;
    if (ask_capabilities(calls, bus, deadline, capabilities, problem)) {
        with_button = with_button && capabilities.actions;
        // Listening before the notification exists, so that no answer is missed.
        int result = 0;
        if (with_button)
            result =
                calls.match_signal(bus, nullptr, nullptr, kNotificationsPath, kNotifications, nullptr, on_signal, &answer);
        if (result < 0) problem = session_bus_failed(std::strerror(-result));
        else answer.id = notify(calls, bus, text, capabilities, with_button, deadline, problem);
        if (!with_button) answer.closed = true;
    }
    if (problem.empty()) return bus;
    calls.close_unref(bus);
    return nullptr;
}

void wait_for_answer(const SdBus& calls, sd_bus* bus, Answer& answer) {
    const auto deadline = std::chrono::steady_clock::now() + kWaitForAnswer;
    while (!answer.closed) {
        const int result = calls.process(bus, nullptr);
        if (result < 0) break;
        if (result > 0) continue;
        if (std::chrono::steady_clock::now() >= deadline) break;
        calls.wait(bus, microseconds_until(deadline));
    }
}

}  // namespace

int run_notifier(int argc, char** argv) {
    if (argc != 7) {
        tell_the_run(notifier_not_started("not started by zarvik"));
        return 2;
    }
    const std::string output_path = argv[1];
    const NotificationText text{.summary = argv[2], .body = argv[3], .output_made = std::strcmp(argv[4], "made") == 0,
                                .failed = std::strcmp(argv[5], "failed") == 0};
    // The run waits for the word until then: a bus or a server that has not
    // answered by then is not going to (the monotonic clock is the system's,
    // shared by both processes).
    const Deadline deadline{std::chrono::milliseconds(std::strtoll(argv[6], nullptr, 10))};
    std::string problem;
    const SdBus* calls = sd_bus_library(problem);
    Answer answer;
    sd_bus* bus = calls != nullptr ? show(*calls, text, text.output_made, answer, deadline, problem) : nullptr;
    tell_the_run(bus != nullptr ? kNotificationShown : problem);
    if (bus == nullptr) return 1;
    wait_for_answer(*calls, bus, answer);
    if (answer.show_in_folder) show_in_folder(*calls, bus, output_path);
    calls->flush_close_unref(bus);
    return 0;
}

}  // namespace zarvik
