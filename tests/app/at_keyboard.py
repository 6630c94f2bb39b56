#!/usr/bin/python3
"""What a keyboard and screen-reader user meets in the running program, read over AT-SPI while keys
go in through the X server (xdotool). One step of the journey a call:

    at_keyboard.py journey      started before the program, as a screen reader runs before it:
                                the login dialog (first focus, Tab order, the connection list's
                                keys, its items and value before and after a pick, then Connect)
                                and the main window (first focus, printer picked by keys, Tab order,
                                then the whole Install by keys, profile chosen in GTK's chooser)
    at_keyboard.py mirrored TITLE
                                the window TITLE: every label right of the field it labels

Prints what it checked; exit status 1 with the failures on standard error."""
import subprocess
import sys
import time

import pyatspi
from gi.repository import GLib

failures = []
# What a screen reader hears as focused: the last object that told it took the focus. A GTK combo box
# gives its focus to an inner button and only says so through this event, not in its states.
last_focus = [None]


def on_focus(event):
    if event.detail1:
        last_focus[0] = event.source


pyatspi.Registry.registerEventListener(on_focus, "object:state-changed:focused")


def pump(seconds=0.0):
    context = GLib.MainContext.default()
    deadline = time.monotonic() + seconds
    while True:
        while context.pending():
            context.iteration(False)
        if time.monotonic() >= deadline:
            return
        time.sleep(0.02)


def fail(message):
    failures.append(message)
    print("at_keyboard: " + message, file=sys.stderr)


def key(*names):
    for name in names:
        subprocess.run(["xdotool", "key", "--clearmodifiers", name], check=False)
        pump(0.15)


def wait_until(predicate, timeout=8.0):
    """The predicate's first true value, polled until the timeout; None when it never holds."""
    deadline = time.monotonic() + timeout
    while True:
        try:
            value = predicate()
        except Exception:
            value = None
        if value or time.monotonic() > deadline:
            return value
        pump(0.1)


def application():
    desktop = pyatspi.Registry.getDesktop(0)
    for i in range(desktop.childCount):
        app = desktop.getChildAtIndex(i)
        if app is not None and (app.name or "").lower() == "trellis":
            return app
    return None


def window(title):
    app = application()
    if app is None:
        return None
    for i in range(app.childCount):
        child = app.getChildAtIndex(i)
        if child is not None and child.name == title and \
                child.getState().contains(pyatspi.STATE_SHOWING):
            return child
    return None


def descendants(accessible, depth=0):
    if accessible is None or depth > 30:
        return
    yield accessible
    for i in range(accessible.childCount):
        try:
            child = accessible.getChildAtIndex(i)
        except Exception:
            continue
        yield from descendants(child, depth + 1)


def focused(top):
    """The object that last took the focus, when it is in the window `top`."""
    pump()
    accessible = last_focus[0]
    try:
        parent = accessible
        for _ in range(40):
            if parent is None:
                return None
            if parent == top:
                return accessible
            parent = parent.parent
    except Exception:
        return None
    return None


def describe(accessible):
    if accessible is None:
        return "(nothing)"
    return "%s '%s'" % (accessible.getRoleName(), accessible.name or "")


def selected_text(combo):
    """What a screen reader reads as the value of a combo box: its selected child."""
    selection = combo.querySelection()
    if selection.nSelectedChildren < 1:
        return None
    return selection.getSelectedChild(0).name


def items(container):
    return [("---" if c.getRole() == pyatspi.ROLE_SEPARATOR else c.name)
            for c in (container.getChildAtIndex(i) for i in range(container.childCount))]


def open_list(combo):
    """The list a combo box controls while it is open, else None."""
    if not combo.getState().contains(pyatspi.STATE_EXPANDED):
        return None
    for relation in combo.getRelationSet():
        if relation.getRelationType() == pyatspi.RELATION_CONTROLLER_FOR and relation.getNTargets():
            return relation.getTarget(0)
    return None


def tab_cycle(top, first):
    """(role, name) of each stop Tab reaches from the first until it is back there."""
    stops = [describe(first)]
    for _ in range(15):
        before = focused(top)
        key("Tab")
        now = wait_until(lambda: (lambda f: f if f is not None and f != before else None)(focused(top)), 3)
        if now is None:
            now = focused(top)
        if describe(now) == stops[0]:
            break
        stops.append(describe(now))
    return stops


def check_tab_order(top, expected, what):
    first = wait_until(lambda: focused(top))
    stops = tab_cycle(top, first)
    print("%s: Tab visits %s" % (what, ", ".join(stops)))
    if stops != expected:
        fail("%s: Tab visits %s, expected %s" % (what, stops, expected))
    for stop in stops:
        if stop.endswith("''"):
            fail("%s: a stop without a name: %s" % (what, stop))


def dialog():
    top = wait_until(lambda: window("Enter network IP address"), 20)
    if top is None:
        fail("no login dialog in the accessibility tree")
        return
    first = wait_until(lambda: focused(top))
    if describe(first) != "combo box 'Type'":
        fail("the dialog opens on %s, not on the server type" % describe(first))
    check_tab_order(top, ["combo box 'Type'", "combo box 'Connection'", "text 'IP address'",
                          "push button 'Connect'", "push button 'Cancel'"], "dialog")
    key("Tab")
    combo = wait_until(lambda: (lambda f: f if f is not None and f.name == "Connection" else None)(focused(top)))
    if combo is None:
        fail("Tab from the server type does not reach the connection list")
        return
    print("connection list: %s, items %s, value %r" % (describe(combo), items(combo), selected_text(combo)))
    if combo.getRole() != pyatspi.ROLE_COMBO_BOX or items(combo) != ["localhost", "second-server"] or \
            selected_text(combo) != "localhost":
        fail("the connection list reads %s with %s and %r" % (describe(combo), items(combo), selected_text(combo)))

    # Keys on the closed and the open list: whether the list is open after the key, the value the
    # list reads, and the highlighted row of the open list.
    table = [
        ("Down", False, "second-server", None),
        ("Up", False, "localhost", None),
        ("alt+Down", True, "localhost", "localhost"),
        ("Down", True, "localhost", "second-server"),
        ("Escape", False, "localhost", None),
        ("F4", True, "localhost", "localhost"),
        ("Escape", False, "localhost", None),
        ("Return", True, "localhost", "localhost"),
        ("Escape", False, "localhost", None),
        ("space", True, "localhost", "localhost"),
        ("Down", True, "localhost", "second-server"),
        ("Return", False, "second-server", None),
    ]
    def observe():
        the_list = open_list(combo)
        highlighted = None
        if the_list is not None:
            chosen = the_list.querySelection()
            highlighted = chosen.getSelectedChild(0).name if chosen.nSelectedChildren else None
            if items(the_list) != ["localhost", "second-server"]:
                fail("the open list reads %s" % items(the_list))
        return (the_list is not None, selected_text(combo), highlighted)

    for name, is_open, value, row in table:
        key(name)
        expected = (is_open, value, row)
        wait_until(lambda: observe() == expected, 4)
        seen = observe()
        print("key %-8s list %s, value %r, highlighted %r" % (name, "open" if seen[0] else "closed",
                                                              seen[1], seen[2]))
        if seen != expected:
            fail("key %s: (open, value, highlighted) %s, expected %s" % (name, seen, expected))
        if window("Enter network IP address") is None:
            fail("key %s closed the dialog" % name)
            return

    print("after the pick: %s, items %s, value %r" % (describe(combo), items(combo), selected_text(combo)))
    if describe(combo) != "combo box 'Connection'" or items(combo) != ["localhost", "second-server"] or \
            selected_text(combo) != "second-server":
        fail("after the pick the connection list reads %s with %s and %r" % (
            describe(combo), items(combo), selected_text(combo)))

    address = wait_until(lambda: (lambda t: t if t.queryText().getText(0, -1) == "127.0.0.2" else None)(
        [a for a in descendants(top) if a.name == "IP address"][0]))
    if address is None:
        fail("the pick of second-server did not put its address into the address field")
    key("Tab", "Tab")
    connect = focused(top)
    if describe(connect) != "push button 'Connect'":
        fail("two Tabs from the list reach %s, not Connect" % describe(connect))
    key("space")


def main_window():
    top = wait_until(lambda: window("Trellis"), 30)
    if top is None:
        fail("no main window in the accessibility tree")
        return
    first = wait_until(lambda: focused(top))
    if describe(first) != "combo box 'Printer name'":
        fail("the main window opens on %s, not on the printer list" % describe(first))
        return
    print("printer list: items %s, value %r" % (items(first.getChildAtIndex(0)) if first.childCount else [],
                                                selected_text(first)))
    key("Down", "Down")
    picked = wait_until(lambda: (lambda v: v if v and v != "Select device type" else None)(selected_text(first)))
    print("printer picked by keys: %r" % picked)
    if not picked:
        fail("arrow keys did not pick a printer (value %r)" % selected_text(first))
    check_tab_order(top, ["combo box 'Printer name'", "combo box 'Ink type'", "text 'ICC-Profile'",
                          "push button 'Choose...'", "push button 'Close'"], "main window")
    if not failures:
        install_by_keys(top)


def named(top, name, role):
    for accessible in descendants(top):
        if accessible.name == name and accessible.getRole() == role:
            return accessible
    return None


def tab_to(top, name):
    """Presses Tab until the control named `name` has the focus; False when the round ends first."""
    for _ in range(12):
        now = focused(top)
        if now is not None and now.name == name:
            return True
        key("Tab")
    return False


def install_by_keys(top):
    """The rest of an Install by keys alone: each list that is open to a pick gets its first item,
    the profile is typed into the file chooser, Install is pressed; the status line reads back."""
    for name in ("Ink type", "Media type", "Resolution", "Print mode", "Print direction"):
        combo = wait_until(lambda: named(top, name, pyatspi.ROLE_COMBO_BOX))
        if combo is None or not combo.getState().contains(pyatspi.STATE_SENSITIVE) or \
                selected_text(combo) not in (None, "Select"):
            continue
        if not tab_to(top, name):
            fail("Tab does not reach the list '%s'" % name)
            return
        key("Down")
        value = wait_until(lambda: (lambda v: v if v and v != "Select" else None)(selected_text(combo)))
        print("%s picked by keys: %r" % (name, value))
        if not value:
            fail("Down did not pick in '%s'" % name)
            return
    if not tab_to(top, "Choose..."):
        fail("Tab does not reach Choose...")
        return
    key("space")
    # GTK's chooser completes the location as it is typed and now and then swallows a key: the path
    # is typed again while the chooser stays up.
    for _ in range(3):
        chooser = wait_until(lambda: window("Choose a RGB ICC profile"), 10)
        if chooser is None:
            break
        key("ctrl+l", "ctrl+a")
        subprocess.run(["xdotool", "type", "--delay", "40", "/usr/share/color/icc/sRGB.icc"], check=False)
        key("Return")
        if wait_until(lambda: window("Choose a RGB ICC profile") is None, 5):
            break
        key("Return")
    profile = wait_until(lambda: (lambda t: t if t.queryText().getText(0, -1) else None)(
        named(top, "ICC-Profile", pyatspi.ROLE_TEXT)))
    if profile is None:
        fail("the chosen profile is not in the profile field")
        return
    print("profile field reads %r" % profile.queryText().getText(0, -1))
    if not tab_to(top, "Install"):
        fail("Tab does not reach Install")
        return
    key("space")
    status = wait_until(lambda: named(top, "Profile successfully connected", pyatspi.ROLE_LABEL), 20)
    print("status line: %r" % (status.name if status else None))
    if status is None:
        fail("no 'Profile successfully connected' after Install")


def mirrored(title):
    top = wait_until(lambda: window(title), 30)
    if top is None:
        fail("no window %r in the accessibility tree" % title)
        return
    pairs = 0
    for label in descendants(top):
        if label.getRole() != pyatspi.ROLE_LABEL:
            continue
        for relation in label.getRelationSet():
            if relation.getRelationType() != pyatspi.RELATION_LABEL_FOR:
                continue
            for i in range(relation.getNTargets()):
                field = relation.getTarget(i)
                if not field.getState().contains(pyatspi.STATE_SHOWING):
                    continue
                a = label.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
                b = field.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
                pairs += 1
                print("%s: label '%s' x %d..%d, %s x %d..%d" % (title, label.name, a.x, a.x + a.width,
                                                              describe(field), b.x, b.x + b.width))
                if a.x < b.x + b.width:
                    fail("%s: label '%s' is not right of %s" % (title, label.name, describe(field)))
    if pairs < 3:
        fail("%s: only %d labelled fields found" % (title, pairs))


def run():
    step = sys.argv[1] if len(sys.argv) > 1 else ""
    if step == "journey":
        dialog()
        if not failures:
            main_window()
    elif step == "mirrored" and len(sys.argv) > 2:
        mirrored(sys.argv[2])
    else:
        print(__doc__, file=sys.stderr)
        return 2
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(run())
