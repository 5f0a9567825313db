"""Reads another application over AT-SPI, as an assistive tool would.

Usage:
  atspi-probe.py focused-text APPLICATION [START END]...
      Prints the focused text's character count and caret offset on the first line, then for each START END pair
      (character offsets) the range's screen rectangle as "x y width height" in top-left screen pixels.
  atspi-probe.py element-centre APPLICATION NAME
      Prints "x y", the centre of the showing element named NAME in top-left screen pixels.
Exit status 1 when the application or the element cannot be found.
"""

import sys

import gi

gi.require_version("Atspi", "2.0")
from gi.repository import Atspi  # noqa: E402


def find(node, matches, depth=0):
    """The first element below `node`, depth first, for which `matches` holds."""
    if node is None or depth > 60:
        return None
    try:
        if matches(node):
            return node
        count = node.get_child_count()
    except Exception:  # an element that went away while it was read
        return None
    for index in range(min(count, 500)):
        found = find(node.get_child_at_index(index), matches, depth + 1)
        if found is not None:
            return found
    return None


def applications(name):
    desktop = Atspi.get_desktop(0)
    for index in range(desktop.get_child_count()):
        application = desktop.get_child_at_index(index)
        if application is not None and application.get_name() == name:
            yield application


def focused_text(application_name, offsets):
    def focused_with_text(node):
        return node.get_state_set().contains(Atspi.StateType.FOCUSED) and "Text" in node.get_interfaces()

    for application in applications(application_name):
        text = find(application, focused_with_text)
        if text is None:
            continue
        print(Atspi.Text.get_character_count(text), Atspi.Text.get_caret_offset(text))
        for start, end in zip(offsets[::2], offsets[1::2]):
            rect = Atspi.Text.get_range_extents(text, start, end, Atspi.CoordType.SCREEN)
            print(rect.x, rect.y, rect.width, rect.height)
        return 0
    return 1


def element_centre(application_name, name):
    def showing_named(node):
        return node.get_name() == name and node.get_state_set().contains(Atspi.StateType.SHOWING)

    for application in applications(application_name):
        element = find(application, showing_named)
        if element is None:
            continue
        extents = Atspi.Component.get_extents(element, Atspi.CoordType.SCREEN)
        if extents.width <= 0 or extents.height <= 0:
            continue
        print(extents.x + extents.width // 2, extents.y + extents.height // 2)
        return 0
    return 1


def main():
    command, application_name = sys.argv[1], sys.argv[2]
    if command == "focused-text":
        return focused_text(application_name, [int(value) for value in sys.argv[3:]])
    if command == "element-centre":
        return element_centre(application_name, sys.argv[3])
    return 1


if __name__ == "__main__":
    sys.exit(main())
