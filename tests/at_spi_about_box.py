#!/usr/bin/python3
"""What a screen reader meets over AT-SPI in the running KAKERU: its main
window is a frame; the Ver item opens the about box, which is a dialog with
the window's caption, an OK push button and an icon with a name.

usage: at_spi_about_box.py CAPTION [--open-only]
With --open-only it only opens the box, for a screen reader to hear it.
Needs the session bus with the accessibility bus launcher on it."""

import sys
import time

import dbus

ACCESSIBLE = 'org.a11y.atspi.Accessible'
ACTION = 'org.a11y.atspi.Action'
PROPERTIES = 'org.freedesktop.DBus.Properties'
DEADLINE_SECONDS = 60


class Node:
    def __init__(self, bus, name, path):
        self.proxy = bus.get_object(name, path, introspect=False)
        self.bus = bus

    def role(self):
        return str(self.proxy.GetRoleName(dbus_interface=ACCESSIBLE))

    def name(self):
        return str(self.proxy.Get(ACCESSIBLE, 'Name', dbus_interface=PROPERTIES))

    def children(self):
        return [Node(self.bus, name, path)
                for name, path in self.proxy.GetChildren(dbus_interface=ACCESSIBLE)]

    def find(self, role, name, depth=8):
        """The first node below with this role and name, searched depth-first."""
        for child in self.children():
            if child.role() == role and child.name() == name:
                return child
            if depth > 0:
                found = child.find(role, name, depth - 1)
                if found:
                    return found
        return None


def wait_for(what, look):
    deadline = time.monotonic() + DEADLINE_SECONDS
    while True:
        try:
            found = look()
        except dbus.DBusException:
            found = None  # the tree may change while it is walked
        if found:
            return found
        if time.monotonic() > deadline:
            sys.exit(f'FAIL: no {what} within {DEADLINE_SECONDS} s')
        time.sleep(0.2)


def top_levels_named(application, caption):
    return [(child.role(), child) for child in application.children() if child.name() == caption]


ICON_NAME = 'カケルドンのアイコン'


def main():
    caption = sys.argv[1]
    open_only = sys.argv[2:] == ['--open-only']
    session = dbus.SessionBus()
    address = session.get_object('org.a11y.Bus', '/org/a11y/bus').GetAddress(
        dbus_interface='org.a11y.Bus')
    bus = dbus.bus.BusConnection(str(address))
    desktop = Node(bus, 'org.a11y.atspi.Registry', '/org/a11y/atspi/accessible/root')

    def kakeru():
        for application in desktop.children():
            if any(role == 'frame' for role, _ in top_levels_named(application, caption)):
                return application
        return None

    application = wait_for('KAKERU frame on the accessibility bus', kakeru)
    print(f'application "{application.name()}": frame "{caption}"')

    ver = wait_for('バージョン情報 menu item', lambda: application.find('menu item', 'バージョン情報'))
    ver.proxy.DoAction(0, dbus_interface=ACTION)
    if open_only:
        return

    def about_box():
        others = [(role, node) for role, node in top_levels_named(application, caption)
                  if role != 'frame']
        return others[0] if others else None

    role, box = wait_for('about box', about_box)
    print(f'the about box "{caption}" has the role "{role}"')
    if role != 'dialog':
        sys.exit(f'FAIL: the about box reads as "{role}", not as "dialog"')
    ok = wait_for('OK button in the about box', lambda: box.find('push button', 'OK', depth=2))
    print(f'with a "{ok.role()}" named "{ok.name()}"')
    icon = wait_for(f'icon named {ICON_NAME} in the about box',
                    lambda: next((child for child in box.children() if child.name() == ICON_NAME), None))
    print(f'and an icon, a "{icon.role()}" named "{icon.name()}"')
    print('PASS: the about box is a dialog to a screen reader')


main()
