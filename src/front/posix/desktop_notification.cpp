#include "front/posix/desktop_notification.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <spawn.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "front/join_outcome.h"

extern char** environ;

namespace zarvik {
namespace {

constexpr const char* kNotifications = "org.freedesktop.Notifications";
constexpr const char* kNotificationsPath = "/org/freedesktop/Notifications";
constexpr const char* kFileManager = "org.freedesktop.FileManager1";
constexpr const char* kFileManagerPath = "/org/freedesktop/FileManager1";
constexpr const char* kShowInFolderKey = "show-in-folder";
// A server that starts on demand may take a moment; one that is not there
// answers at once.
constexpr std::uint64_t kCallTimeoutMicroseconds = 10'000'000;
// An answer that has not come by then is not coming: the user has long moved on.
constexpr std::chrono::minutes kWaitForAnswer{10};

// sd-bus's objects are opaque; its error is the documented pair of texts.
struct sd_bus;
struct sd_bus_message;
struct sd_bus_slot;
struct sd_bus_error {
    const char* name = nullptr;
    const char* message = nullptr;
    int need_free = 0;
};
using MessageHandler = int (*)(sd_bus_message*, void*, sd_bus_error*);

// The calls of libsystemd's sd-bus that are used, found when the library is
// loaded.
struct SdBus {
    int (*open_user)(sd_bus**);
    sd_bus* (*flush_close_unref)(sd_bus*);
    int (*message_new_method_call)(sd_bus*, sd_bus_message**, const char*, const char*, const char*, const char*);
    int (*message_append)(sd_bus_message*, const char*, ...);
    int (*message_append_strv)(sd_bus_message*, char**);
    int (*call)(sd_bus*, sd_bus_message*, std::uint64_t, sd_bus_error*, sd_bus_message**);
    int (*call_method)(sd_bus*, const char*, const char*, const char*, const char*, sd_bus_error*, sd_bus_message**,
                       const char*, ...);
    int (*message_enter_container)(sd_bus_message*, char, const char*);
    int (*message_read)(sd_bus_message*, const char*, ...);
    int (*message_is_signal)(sd_bus_message*, const char*, const char*);
    sd_bus_message* (*message_unref)(sd_bus_message*);
    int (*match_signal)(sd_bus*, sd_bus_slot**, const char*, const char*, const char*, const char*, MessageHandler,
                        void*);
    int (*process)(sd_bus*, sd_bus_message**);
    int (*wait)(sd_bus*, std::uint64_t);
    void (*error_free)(sd_bus_error*);
};

template <typename Function>
bool find(void* library, const char* name, Function& function) {
    function = reinterpret_cast<Function>(dlsym(library, name));
    return function != nullptr;
}

// Loaded once, and kept: a process of this program shows one notification.
const SdBus* sd_bus_library() {
    static SdBus calls{};
    static bool loaded = false;
    if (loaded) return &calls;
    void* library = dlopen("libsystemd.so.0", RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr) {
        std::fprintf(stderr, "zarvik: no desktop notification: %s\n", dlerror());
        return nullptr;
    }
    loaded = find(library, "sd_bus_open_user", calls.open_user) &&
             find(library, "sd_bus_flush_close_unref", calls.flush_close_unref) &&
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
        std::fprintf(stderr, "zarvik: no desktop notification: %s\n", dlerror());
        return nullptr;
    }
    return &calls;
}

// A failed call's reason: the bus's own words where it sent some.
std::string failure(const SdBus& bus, int result, sd_bus_error& error) {
    std::string text = error.message != nullptr ? error.message : std::strerror(-result);
    bus.error_free(&error);
    return text;
}

void say_no_notification(const std::string& why) {
    std::fprintf(stderr, "zarvik: no desktop notification: %s\n", why.c_str());
}

sd_bus* connect(const SdBus& calls) {
    sd_bus* bus = nullptr;
    const int result = calls.open_user(&bus);
    if (result < 0) {
        say_no_notification(std::string("the session bus: ") + std::strerror(-result));
        return nullptr;
    }
    return bus;
}

struct Capabilities {
    bool actions = false;
    bool body_markup = false;
};

bool ask_capabilities(const SdBus& calls, sd_bus* bus, Capabilities& capabilities) {
    sd_bus_error error{};
    sd_bus_message* reply = nullptr;
    const int result = calls.call_method(bus, kNotifications, kNotificationsPath, kNotifications, "GetCapabilities",
                                         &error, &reply, "");
    if (result < 0) {
        say_no_notification(failure(calls, result, error));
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

// The bus carries UTF-8 only, and a file's name may be any bytes: what is not
// UTF-8 is shown as U+FFFD, as a file manager shows it.
std::string as_utf8(const std::string& text) {
    std::string valid;
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    for (std::size_t i = 0; i < text.size();) {
        const unsigned char lead = byte(i);
        std::size_t length = lead < 0x80                    ? 1
                             : lead >= 0xC2 && lead <= 0xDF ? 2
                             : lead >= 0xE0 && lead <= 0xEF ? 3
                             : lead >= 0xF0 && lead <= 0xF4 ? 4
                                                            : 0;
        bool good = length > 0 && i + length <= text.size();
        for (std::size_t k = 1; good && k < length; ++k) good = (byte(i + k) & 0xC0) == 0x80;
        // Overlong forms, UTF-16 surrogates and code points past U+10FFFF.
        if (good && length == 3) good = !(lead == 0xE0 && byte(i + 1) < 0xA0) && !(lead == 0xED && byte(i + 1) >= 0xA0);
        if (good && length == 4) good = !(lead == 0xF0 && byte(i + 1) < 0x90) && !(lead == 0xF4 && byte(i + 1) >= 0x90);
        if (good) {
            valid.append(text, i, length);
            i += length;
        } else {
            valid += "\xEF\xBF\xBD";
            ++i;
        }
    }
    return valid;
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

// The notification's id, or 0 when it could not be shown.
std::uint32_t notify(const SdBus& calls, sd_bus* bus, const NotificationText& text, const Capabilities& capabilities,
                     bool with_button) {
    sd_bus_message* message = nullptr;
    int result =
        calls.message_new_method_call(bus, &message, kNotifications, kNotificationsPath, kNotifications, "Notify");
    const std::string summary = as_utf8(text.summary);
    const std::string body = as_utf8(capabilities.body_markup ? escaped_for_markup(text.body) : text.body);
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
    if (result >= 0) result = calls.call(bus, message, kCallTimeoutMicroseconds, &error, &reply);
    if (message != nullptr) calls.message_unref(message);
    if (result < 0) {
        say_no_notification(failure(calls, result, error));
        return 0;
    }
    std::uint32_t id = 0;
    calls.message_read(reply, "u", &id);
    calls.message_unref(reply);
    return id;
}

// "file:///a%20b/mpg-2140.mpg"
std::string file_uri(const std::string& path) {
    static const char hex[] = "0123456789ABCDEF";
    std::string uri = "file://";
    for (unsigned char c : path) {
        if (std::isalnum(c) || std::strchr("/-._~", c) != nullptr) {
            uri += static_cast<char>(c);
        } else {
            uri += '%';
            uri += hex[c >> 4];
            uri += hex[c & 15];
        }
    }
    return uri;
}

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
    if (!spawn({"xdg-open", folder}) && !spawn({"gio", "open", folder}))
        std::fprintf(stderr, "zarvik: %s: no program to open the folder with\n", folder.c_str());
}

struct Answer {
    std::uint32_t id = 0;
    bool closed = false;
    bool show_in_folder = false;
};

int on_signal(sd_bus_message* message, void* data, sd_bus_error*) {
    Answer& answer = *static_cast<Answer*>(data);
    const SdBus& calls = *sd_bus_library();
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

// In a process of its own: shows the notification with its button, and waits
// for the user's answer or for the notification to go.
[[noreturn]] void notify_and_wait(const SdBus& calls, const NotificationText& text, const Capabilities& capabilities,
                                  const std::string& output_path) {
    sd_bus* bus = connect(calls);
    if (bus == nullptr) _exit(1);
    Answer answer;
    // Listening before the notification exists, so that no answer is missed.
    if (calls.match_signal(bus, nullptr, nullptr, kNotificationsPath, kNotifications, nullptr, on_signal, &answer) < 0)
        _exit(1);
    answer.id = notify(calls, bus, text, capabilities, true);
    if (answer.id == 0) _exit(1);
    const auto deadline = std::chrono::steady_clock::now() + kWaitForAnswer;
    while (!answer.closed) {
        const int result = calls.process(bus, nullptr);
        if (result < 0) break;
        if (result > 0) continue;
        const auto left = deadline - std::chrono::steady_clock::now();
        if (left <= left.zero()) break;
        calls.wait(bus,
                   static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::microseconds>(left).count()));
    }
    if (answer.show_in_folder) show_in_folder(calls, bus, output_path);
    calls.flush_close_unref(bus);
    _exit(0);
}

}  // namespace

bool notification_wanted() {
    if (isatty(STDERR_FILENO)) return false;
    const char* bus = std::getenv("DBUS_SESSION_BUS_ADDRESS");
    if (bus == nullptr || *bus == '\0') return false;
    // A run from a terminal whose standard error was sent elsewhere still
    // has the terminal: the user chose where its words go.
    const int terminal = open("/dev/tty", O_RDONLY | O_NOCTTY | O_CLOEXEC);
    if (terminal >= 0) {
        close(terminal);
        return false;
    }
    return true;
}

bool show_notification(const NotificationText& text, const std::string& output_path) {
    const SdBus* calls = sd_bus_library();
    if (calls == nullptr) return false;
    sd_bus* bus = connect(*calls);
    if (bus == nullptr) return false;
    Capabilities capabilities;
    if (!ask_capabilities(*calls, bus, capabilities)) {
        calls->flush_close_unref(bus);
        return false;
    }
    if (!text.output_made || !capabilities.actions) {
        const bool shown = notify(*calls, bus, text, capabilities, false) != 0;
        calls->flush_close_unref(bus);
        return shown;
    }
    // The button's answer may come minutes later: a process of its own waits
    // for it, with a connection of its own (a bus connection does not cross a
    // fork), and nothing that a caller waits on (standard output).
    calls->flush_close_unref(bus);
    std::fflush(nullptr);
    const pid_t child = fork();
    if (child < 0) {
        say_no_notification(std::string("fork: ") + std::strerror(errno));
        return false;
    }
    if (child == 0) {
        setsid();
        const int null = open("/dev/null", O_RDWR | O_CLOEXEC);
        if (null >= 0) {
            dup2(null, STDIN_FILENO);
            dup2(null, STDOUT_FILENO);
        }
        notify_and_wait(*calls, text, capabilities, output_path);
    }
    return true;
}

}  // namespace zarvik
