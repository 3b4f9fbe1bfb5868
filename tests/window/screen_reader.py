#!/usr/bin/python3
"""A stand-in screen reader on the accessibility bus ($AT_SPI_BUS_ADDRESS):
prints what a screen reader would say of a window, as lines a test can wait for.

    screen_reader.py NAME

Listens first (so that an application starting later sends it its events),
then prints "ready"; once a top-level window named NAME is on the bus, prints
"window: NAME", "role: ROLE" and "description: TEXT" for it. Then, as they
come, "described: TEXT" when an object's description changes, and
"alert: TEXT" when an alert shows (a message box: its name and its texts).
Line breaks in a text are printed as " | ". Gives up after two minutes."""
import sys

import gi

gi.require_version("Atspi", "2.0")
from gi.repository import Atspi, GLib  # noqa: E402


def flat(text):
    return (text or "").replace("\n", " | ")


def say(line):
    print(line, flush=True)


def texts_of(accessible, depth=0):
    """The accessible's name and the names of what it holds, in order."""
    found = [accessible.get_name() or ""]
    if depth < 4:
        for i in range(accessible.get_child_count()):
            child = accessible.get_child_at_index(i)
            if child is not None:
                found += texts_of(child, depth + 1)
    return [text for text in found if text]


def on_description(event):
    say("described: " + flat(event.source.get_description()))


def on_showing(event):
    if event.detail1 == 1 and event.source.get_role() == Atspi.Role.ALERT:
        say("alert: " + flat(" | ".join(texts_of(event.source))))


def find_window(wanted):
    desktop = Atspi.get_desktop(0)
    for a in range(desktop.get_child_count()):
        application = desktop.get_child_at_index(a)
        if application is None:
            continue
        for w in range(application.get_child_count()):
            window = application.get_child_at_index(w)
            if window is not None and window.get_name() == wanted:
                return window
    return None


def main():
    wanted = sys.argv[1]
    listeners = [Atspi.EventListener.new(on_description), Atspi.EventListener.new(on_showing)]
    listeners[0].register("object:property-change:accessible-description")
    listeners[1].register("object:state-changed:showing")
    say("ready")

    def look():
        try:
            window = find_window(wanted)
        except GLib.Error:
            window = None  # an application that went away between two calls
        if window is None:
            return True
        say("window: " + window.get_name())
        say("role: " + window.get_role_name())
        say("description: " + flat(window.get_description()))
        return False

    GLib.timeout_add(100, look)
    GLib.timeout_add_seconds(120, Atspi.event_quit)
    Atspi.event_main()
    return 0


sys.exit(main())
