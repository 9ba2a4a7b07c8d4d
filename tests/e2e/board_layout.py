"""The board's geometry, read from src/layout/board_layout.h, the one place
the C++ code takes it from: slots, rows and columns counted from 1."""

import os
import re

_HEADER = os.path.join(os.path.dirname(os.path.abspath(__file__)),
                       "..", "..", "src", "layout", "board_layout.h")

with open(_HEADER, encoding="utf-8") as _f:
    _CONSTANTS = dict(
        (name, int(value))
        for name, value in re.findall(r"inline constexpr int (\w+) = (\d+);", _f.read()))

BOOK_COUNT = _CONSTANTS["bookCount"]
LAST_OLD_TESTAMENT_BOOK = _CONSTANTS["lastOldTestamentBook"]
GRID_ROWS = _CONSTANTS["gridRows"]
GRID_COLUMN_WIDTH = _CONSTANTS["gridColumnWidth"]
NAME_OFFSET = _CONSTANTS["nameOffset"]
CELL_WIDTH = _CONSTANTS["cellWidth"]


def slot_row(slot):
    return slot - GRID_ROWS * ((slot - 1) // GRID_ROWS)


def slot_column(slot):
    """The first column of the slot's cell; the name starts NAME_OFFSET columns on."""
    return GRID_COLUMN_WIDTH * ((slot - 1) // GRID_ROWS) + 1
