#!/usr/bin/python3
"""Stands in for the desktop's accessibility bus launcher on a test's own
session bus: answers org.a11y.Bus.GetAddress with the test's own
accessibility bus, and says through org.a11y.Status that a screen reader
runs, so that a toolkit finds that bus the way it finds a desktop's. Prints
"ready" once it owns its name.

    a11y_bus.py A11Y_BUS_ADDRESS
"""
import sys

import dbus
import dbus.service
from dbus.mainloop.glib import DBusGMainLoop
from gi.repository import GLib

STATUS = "org.a11y.Status"


class Launcher(dbus.service.Object):
    def __init__(self, bus, address):
        super().__init__(bus, "/org/a11y/bus")
        self.address = address

    @dbus.service.method("org.a11y.Bus", in_signature="", out_signature="s")
    def GetAddress(self):
        return self.address

    @dbus.service.method(dbus.PROPERTIES_IFACE, in_signature="ss", out_signature="v")
    def Get(self, interface, name):
        return self.GetAll(interface)[name]

    @dbus.service.method(dbus.PROPERTIES_IFACE, in_signature="s", out_signature="a{sv}")
    def GetAll(self, interface):
        if interface != STATUS:
            raise dbus.exceptions.DBusException("no such interface: " + interface,
                                                name="org.freedesktop.DBus.Error.UnknownInterface")
        return {"IsEnabled": dbus.Boolean(True), "ScreenReaderEnabled": dbus.Boolean(True)}


DBusGMainLoop(set_as_default=True)
bus = dbus.SessionBus()
launcher = Launcher(bus, sys.argv[1])
name = dbus.service.BusName("org.a11y.Bus", bus, do_not_queue=True)
print("ready", flush=True)
GLib.MainLoop().run()
