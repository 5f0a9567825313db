"""Tells where a named, showing element of an application is on the screen, read over AT-SPI.

Usage: element-centre.py APPLICATION NAME
Prints "x y", the element's centre in top-left screen pixels; exit status 1 when no showing element has that name.
"""

import sys

import gi

gi.require_version("Atspi", "2.0")
from gi.repository import Atspi  # noqa: E402


def find(node, name, depth=0):
    if node is None or depth > 60:
        return None
    try:
        if node.get_name() == name and node.get_state_set().contains(Atspi.StateType.SHOWING):
            return node
        count = node.get_child_count()
    except Exception:  # an element that went away while it was read
        return None
    for index in range(min(count, 500)):
        found = find(node.get_child_at_index(index), name, depth + 1)
        if found is not None:
            return found
    return None


def main():
    application_name, name = sys.argv[1], sys.argv[2]
    desktop = Atspi.get_desktop(0)
    for index in range(desktop.get_child_count()):
        application = desktop.get_child_at_index(index)
        if application is None or application.get_name() != application_name:
            continue
        element = find(application, name)
        if element is None:
            continue
        extents = Atspi.Component.get_extents(element, Atspi.CoordType.SCREEN)
        if extents.width <= 0 or extents.height <= 0:
            continue
        print(extents.x + extents.width // 2, extents.y + extents.height // 2)
        return 0
    return 1


if __name__ == "__main__":
    sys.exit(main())
