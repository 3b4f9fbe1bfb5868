#!/usr/bin/python3
"""A desktop's notification server and file manager on a session bus, for tests.

    desktop_services.py RECORD --capabilities actions,body [--answer KEY] [--no-file-manager] [--silent]

Takes org.freedesktop.Notifications and org.freedesktop.FileManager1 (not with
--no-file-manager) on the bus of DBUS_SESSION_BUS_ADDRESS, and writes each call it gets to RECORD as one JSON
line. With --answer, each notification is answered at once as a user's click on
its button KEY would (ActionInvoked, then NotificationClosed). With --silent,
the notification server takes its name and never answers a call. It writes
{"ready": true} once its names are its own.
"""
import argparse
import json

import dbus
import dbus.mainloop.glib
import dbus.service
from gi.repository import GLib

NOTIFICATIONS = "org.freedesktop.Notifications"
FILE_MANAGER = "org.freedesktop.FileManager1"


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("record")
    parser.add_argument("--capabilities", default="body")
    parser.add_argument("--answer")
    parser.add_argument("--no-file-manager", action="store_true")
    parser.add_argument("--silent", action="store_true")
    options = parser.parse_args()

    def sender_pid(sender):
        return int(bus.call_blocking("org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                                     "GetConnectionUnixProcessID", "s", [sender]))

    def record(entry):
        with open(options.record, "a", encoding="utf-8") as out:
            out.write(json.dumps(entry) + "\n")

    class Notifications(dbus.service.Object):
        last_id = 0

        @dbus.service.method(NOTIFICATIONS, in_signature="", out_signature="as", sender_keyword="sender",
                             async_callbacks=("reply", "error"))
        def GetCapabilities(self, sender, reply, error):
            record({"call": "GetCapabilities", "pid": sender_pid(sender)})
            if not options.silent:
                reply([c for c in options.capabilities.split(",") if c])

        @dbus.service.method(NOTIFICATIONS, in_signature="", out_signature="ssss")
        def GetServerInformation(self):
            return ["test", "zarvik", "1", "1.2"]

        @dbus.service.method(NOTIFICATIONS, in_signature="susssasa{sv}i", out_signature="u", sender_keyword="sender")
        def Notify(self, app_name, replaces_id, app_icon, summary, body, actions, hints, expire_timeout, sender):
            Notifications.last_id += 1
            notification = Notifications.last_id
            record({"call": "Notify", "id": notification, "pid": sender_pid(sender),
                    "app_name": str(app_name), "app_icon": str(app_icon),
                    "summary": str(summary), "body": str(body), "actions": [str(a) for a in actions],
                    "hints": {str(k): (int(v) if isinstance(v, dbus.Byte) else str(v)) for k, v in hints.items()},
                    "expire_timeout": int(expire_timeout)})
            if options.answer and options.answer in actions:
                GLib.idle_add(self.answer, notification)
            return notification

        def answer(self, notification):
            self.ActionInvoked(notification, options.answer)
            self.NotificationClosed(notification, 2)
            return False

        @dbus.service.signal(NOTIFICATIONS, signature="us")
        def ActionInvoked(self, notification, key):
            pass

        @dbus.service.signal(NOTIFICATIONS, signature="uu")
        def NotificationClosed(self, notification, reason):
            pass

    class FileManager(dbus.service.Object):
        @dbus.service.method(FILE_MANAGER, in_signature="ass", out_signature="")
        def ShowItems(self, uris, startup_id):
            record({"call": "ShowItems", "uris": [str(u) for u in uris]})

    dbus.mainloop.glib.DBusGMainLoop(set_as_default=True)
    bus = dbus.SessionBus()
    names = [dbus.service.BusName(NOTIFICATIONS, bus)]
    services = [Notifications(bus, "/org/freedesktop/Notifications")]
    if not options.no_file_manager:
        names.append(dbus.service.BusName(FILE_MANAGER, bus))
        services.append(FileManager(bus, "/org/freedesktop/FileManager1"))
    record({"ready": True})
    GLib.MainLoop().run()
    del names, services


if __name__ == "__main__":
    main()
