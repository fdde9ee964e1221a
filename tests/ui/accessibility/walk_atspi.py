#!/usr/bin/python3
"""walk_atspi.py APPLICATION [NAME=ROLE...]

Reads the accessibility tree (AT-SPI, as a screen reader does) of the running
application APPLICATION and fails when a button, check box, list, text field,
spin box, scroll bar or slider of any of its windows has no name. Each
NAME=ROLE argument must be found among the named objects (ROLE as AT-SPI
names it, e.g. "push button"; NAME may end in "*" for a prefix; a "|" joins
the description that object must have, again with "*" allowed)."""

import sys
import time

import pyatspi

CONTROLS = {
    pyatspi.ROLE_PUSH_BUTTON, pyatspi.ROLE_TOGGLE_BUTTON, pyatspi.ROLE_CHECK_BOX, pyatspi.ROLE_RADIO_BUTTON,
    pyatspi.ROLE_COMBO_BOX, pyatspi.ROLE_TEXT, pyatspi.ROLE_ENTRY, pyatspi.ROLE_PASSWORD_TEXT,
    pyatspi.ROLE_SPIN_BUTTON, pyatspi.ROLE_SCROLL_BAR, pyatspi.ROLE_SLIDER, pyatspi.ROLE_MENU_ITEM,
}


def application(name, seconds=20):
    deadline = time.time() + seconds
    while time.time() < deadline:
        desktop = pyatspi.Registry.getDesktop(0)
        for app in desktop:
            if app is not None and app.name == name:
                return app
        time.sleep(0.2)
    return None


def walk(node, path, found, unnamed, depth=0):
    if node is None or depth > 60:
        return
    try:
        role = node.getRole()
        name = node.name or ""
        description = node.description or ""
        showing = node.getState().contains(pyatspi.STATE_SHOWING)
    except Exception:
        return
    here = path + " / " + (name or node.getRoleName())
    if role in CONTROLS and showing and not name.strip():
        unnamed.append(f"{node.getRoleName()} without a name at {path}")
    if name:
        found.append((name, node.getRoleName(), description))
    for child in node:
        walk(child, here, found, unnamed, depth + 1)


def matches(pattern, text):
    return text.startswith(pattern[:-1]) if pattern.endswith("*") else text == pattern


def main():
    app = application(sys.argv[1])
    if app is None:
        print(f"walk_atspi: no application {sys.argv[1]} on the accessibility bus")
        return 1
    found, unnamed = [], []
    windows = []
    for window in app:
        windows.append(f"{window.getRoleName()} \"{window.name}\"")
        walk(window, window.name, found, unnamed)
    print("walk_atspi: windows:", ", ".join(windows))
    print(f"walk_atspi: {len(found)} named objects")
    if "--list" in sys.argv:
        for n, r, d in found:
            print(f"  {r}: {n!r} ({d!r})")
    failed = False
    for line in unnamed:
        print("walk_atspi:", line)
        failed = True
    for wanted in [a for a in sys.argv[2:] if a != "--list"]:
        name, role = wanted.rsplit("=", 1)
        description = None
        if "|" in name:
            name, description = name.split("|", 1)
        if not any(matches(name, n) and (role == "*" or r == role) and (description is None or matches(description, d))
                   for n, r, d in found):
            print(f"walk_atspi: no {role} named \"{name}\"" + (f" described \"{description}\"" if description else ""))
            failed = True
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
