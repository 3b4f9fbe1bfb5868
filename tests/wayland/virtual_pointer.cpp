// A pointer for a headless wlroots compositor, driven from standard input.
// Such a compositor's seat starts with no pointer device at all; this program
// makes one through zwlr_virtual_pointer_manager_v1, a device like a mouse, so
// that clients see enter, motion and button events as from a hand, drags
// included. (The compositor's own cursor commands move nothing while a button
// is held down.) It prints "ready" once the compositor has the pointer, then
// takes one command a line and prints "ok" once the compositor has handled it:
//
//   to X Y WIDTH HEIGHT   moves to X, Y of a WIDTH x HEIGHT layout (logical pixels)
//   press | release       the left button
//
//   zarvik_virtual_pointer   (WAYLAND_DISPLAY names the compositor)

#include <wayland-client.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "wlr-virtual-pointer-unstable-v1-client-protocol.h"

namespace {

struct Globals {
    wl_seat* seat = nullptr;
    zwlr_virtual_pointer_manager_v1* manager = nullptr;
};

void on_global(void* data, wl_registry* registry, uint32_t name, const char* interface, uint32_t) {
    auto* globals = static_cast<Globals*>(data);
    if (std::strcmp(interface, wl_seat_interface.name) == 0 && globals->seat == nullptr)
        globals->seat = static_cast<wl_seat*>(wl_registry_bind(registry, name, &wl_seat_interface, 1));
    else if (std::strcmp(interface, zwlr_virtual_pointer_manager_v1_interface.name) == 0)
        globals->manager = static_cast<zwlr_virtual_pointer_manager_v1*>(
            wl_registry_bind(registry, name, &zwlr_virtual_pointer_manager_v1_interface, 1));
}

void on_global_remove(void*, wl_registry*, uint32_t) {}

const wl_registry_listener registry_listener = {on_global, on_global_remove};

constexpr uint32_t kLeftButton = 0x110;  // BTN_LEFT

uint32_t now_ms() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<uint32_t>(now.tv_sec * 1000 + now.tv_nsec / 1000000);
}

// Sends one command's events; false when the line is no command.
bool send(zwlr_virtual_pointer_v1* pointer, const char* line) {
    unsigned x = 0, y = 0, width = 0, height = 0;
    char word[16] = {};
    if (std::sscanf(line, "to %u %u %u %u", &x, &y, &width, &height) == 4 && width > 0 && height > 0)
        zwlr_virtual_pointer_v1_motion_absolute(pointer, now_ms(), x, y, width, height);
    else if (std::sscanf(line, "%15s", word) == 1 && std::strcmp(word, "press") == 0)
        zwlr_virtual_pointer_v1_button(pointer, now_ms(), kLeftButton, WL_POINTER_BUTTON_STATE_PRESSED);
    else if (std::strcmp(word, "release") == 0)
        zwlr_virtual_pointer_v1_button(pointer, now_ms(), kLeftButton, WL_POINTER_BUTTON_STATE_RELEASED);
    else
        return false;
    zwlr_virtual_pointer_v1_frame(pointer);
    return true;
}

}  // namespace

int main() {
    const char* name = std::getenv("WAYLAND_DISPLAY");
    wl_display* display = wl_display_connect(nullptr);
    if (display == nullptr) {
        std::fprintf(stderr, "zarvik_virtual_pointer: cannot connect to Wayland display %s: %s\n",
                     name != nullptr ? name : "wayland-0", std::strerror(errno));
        return 1;
    }
    Globals globals;
    wl_registry* registry = wl_display_get_registry(display);
    wl_registry_add_listener(registry, &registry_listener, &globals);
    if (wl_display_roundtrip(display) < 0) {
        std::fprintf(stderr, "zarvik_virtual_pointer: the compositor closed the connection: %s\n",
                     std::strerror(wl_display_get_error(display)));
        return 1;
    }
    if (globals.manager == nullptr) {
        std::fprintf(stderr, "zarvik_virtual_pointer: the compositor offers no %s\n",
                     zwlr_virtual_pointer_manager_v1_interface.name);
        return 1;
    }
    zwlr_virtual_pointer_v1* pointer =
        zwlr_virtual_pointer_manager_v1_create_virtual_pointer(globals.manager, globals.seat);
    if (wl_display_roundtrip(display) < 0) {
        std::fprintf(stderr, "zarvik_virtual_pointer: the compositor refused the pointer: %s\n",
                     std::strerror(wl_display_get_error(display)));
        return 1;
    }
    std::printf("ready\n");
    std::fflush(stdout);
    char line[256];
    while (std::fgets(line, sizeof line, stdin) != nullptr) {
        if (!send(pointer, line)) {
            std::fprintf(stderr, "zarvik_virtual_pointer: not a command: %s", line);
            continue;
        }
        if (wl_display_roundtrip(display) < 0) {
            std::fprintf(stderr, "zarvik_virtual_pointer: the compositor closed the connection: %s\n",
                         std::strerror(wl_display_get_error(display)));
            return 1;
        }
        std::printf("ok\n");
        std::fflush(stdout);
    }
    zwlr_virtual_pointer_v1_destroy(pointer);
    wl_display_disconnect(display);
    return 0;
}
