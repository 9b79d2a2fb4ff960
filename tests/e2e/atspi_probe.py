#!/usr/bin/python3
"""Reads Tessivo through AT-SPI, as a screen reader does.

    atspi_probe.py tree     prints Tessivo's accessible tree, one node a line:
                            role, name, description, states, the name of
                            the window the node is in and the text of an
                            editable node, separated by tabs
    atspi_probe.py listen   prints "ready" once its listeners are registered,
                            then one line per event: type, detail, role and
                            name of the source, separated by tabs, until stdin
                            closes

Both find the accessibility bus through the session bus in
DBUS_SESSION_BUS_ADDRESS.
"""

import sys

import pyatspi
from gi.repository import GLib

APPLICATION = "Tessivo"

# What a screen reader listens to for windows and tool tips that appear and go.
EVENTS = (
    "object:state-changed:showing",
    "object:children-changed",
    "window:create",
    "window:destroy",
)


def clean(text):
    """Keeps a text on its one field of its one line."""
    return (text or "").replace("\t", " ").replace("\n", " ")


def states_of(node):
    states = node.getState()
    return ",".join(
        name
        for name, state in (
            ("showing", pyatspi.STATE_SHOWING),
            ("visible", pyatspi.STATE_VISIBLE),
            ("focused", pyatspi.STATE_FOCUSED),
        )
        if states.contains(state)
    )


def editable_text_of(node):
    """What an editable node holds, as a screen reader reads it out."""
    if not node.getState().contains(pyatspi.STATE_EDITABLE):
        return ""
    try:
        text = node.queryText()
    except NotImplementedError:
        return ""
    return text.getText(0, text.characterCount)


def print_node(node, window):
    fields = (node.getRoleName(), node.name, node.description, states_of(node), window, editable_text_of(node))
    print("\t".join(clean(field) for field in fields))
    for child in node:
        if child is not None:
            print_node(child, window)


def print_tree():
    for application in pyatspi.Registry.getDesktop(0):
        if application is not None and application.name == APPLICATION:
            for window in application:
                if window is not None:
                    print_node(window, window.name)


def role_and_name(node):
    """The node's role and name; empty for a node whose application has gone."""
    try:
        return node.getRoleName(), node.name
    except GLib.GError:
        return "", ""


def print_event(event):
    fields = (event.type, str(event.detail1), *role_and_name(event.source))
    print("\t".join(clean(field) for field in fields), flush=True)


def stop_when_stdin_closes(loop):
    def on_input(channel, condition):
        if condition & (GLib.IO_HUP | GLib.IO_ERR) or not channel.read():
            loop.quit()
            return False
        return True

    channel = GLib.IOChannel.unix_new(sys.stdin.fileno())
    GLib.io_add_watch(channel, GLib.PRIORITY_DEFAULT, GLib.IO_IN | GLib.IO_HUP | GLib.IO_ERR, on_input)


def listen():
    pyatspi.Registry.registerEventListener(print_event, *EVENTS)
    loop = GLib.MainLoop()
    stop_when_stdin_closes(loop)
    print("ready", flush=True)
    loop.run()


if __name__ == "__main__":
    {"tree": print_tree, "listen": listen}[sys.argv[1]]()
