"""Reads the focused text of an application over AT-SPI, as an assistive tool would.

Usage: focused-text.py APPLICATION [START END]...
Prints the text's character count and caret offset on the first line, then for each START END pair (character
offsets) the range's screen rectangle as "x y width height" in top-left screen pixels. Exit status 1 when the
application or its focused text cannot be found.
"""

import sys

import gi

gi.require_version("Atspi", "2.0")
from gi.repository import Atspi  # noqa: E402


def focused_text(node, depth=0):
    if node is None or depth > 40:
        return None
    try:
        states = node.get_state_set()
        if states.contains(Atspi.StateType.FOCUSED) and "Text" in node.get_interfaces():
            return node
        count = node.get_child_count()
    except Exception:  # an element that went away while it was read
        return None
    for index in range(min(count, 500)):
        found = focused_text(node.get_child_at_index(index), depth + 1)
        if found is not None:
            return found
    return None


def main():
    name = sys.argv[1]
    offsets = [int(value) for value in sys.argv[2:]]
    desktop = Atspi.get_desktop(0)
    for index in range(desktop.get_child_count()):
        application = desktop.get_child_at_index(index)
        if application is None or application.get_name() != name:
            continue
        text = focused_text(application)
        if text is None:
            continue
        print(Atspi.Text.get_character_count(text), Atspi.Text.get_caret_offset(text))
        for start, end in zip(offsets[::2], offsets[1::2]):
            rect = Atspi.Text.get_range_extents(text, start, end, Atspi.CoordType.SCREEN)
            print(rect.x, rect.y, rect.width, rect.height)
        return 0
    return 1


if __name__ == "__main__":
    sys.exit(main())
