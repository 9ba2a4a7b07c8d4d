"""A player of the game that knows only what the terminal shows.

It reads the status row for the books still to place, which gives the next
book in canonical order, finds that book's name and the cursor mark on the
board, and answers with the arrow keys from the cursor's slot to the book's
slot and SPACE. It can be told to pick wrongly first, to see the hints.

The screen is read through any object with row_text(row) and
cell(row, column).char, rows and columns counted from 1, as the harness
Session gives them. It plays only from a whole board (whole()): a frame
whose end has not arrived yet may show a book twice, or two cursor marks.
"""

from board_layout import (CELL_WIDTH, GRID_ROWS, LAST_OLD_TESTAMENT_BOOK, slot_column,
                          slot_row)

BOOKS = [
    "Genesis", "Exodus", "Leviticus", "Numbers", "Deuteronomy", "Joshua",
    "Judges", "Ruth", "1 Samuel", "2 Samuel", "1 Kings", "2 Kings",
    "1 Chronicles", "2 Chronicles", "Ezra", "Nehemiah", "Esther", "Job",
    "Psalms", "Proverbs", "Ecclesiastes", "Song of Solomon", "Isaiah",
    "Jeremiah", "Lamentations", "Ezekiel", "Daniel", "Hosea", "Joel", "Amos",
    "Obadiah", "Jonah", "Micah", "Nahum", "Habakkuk", "Zephaniah", "Haggai",
    "Zechariah", "Malachi", "Matthew", "Mark", "Luke", "John", "Acts",
    "Romans", "1 Corinthians", "2 Corinthians", "Galatians", "Ephesians",
    "Philippians", "Colossians", "1 Thessalonians", "2 Thessalonians",
    "1 Timothy", "2 Timothy", "Titus", "Philemon", "Hebrews", "James",
    "1 Peter", "2 Peter", "1 John", "2 John", "3 John", "Jude", "Revelation",
]

BOOK_NUMBERS = {name: number for number, name in enumerate(BOOKS, start=1)}

LAST_SLOT = 69
# The cursor mark, character 16 of code page 437, as a UTF-8 terminal shows
# it and as the ASCII stand-in.
CURSOR_MARKS = ("\u25ba", ">")

UP, DOWN, RIGHT, LEFT = "\x1b[A", "\x1b[B", "\x1b[C", "\x1b[D"


def cell_text(screen, slot):
    """The characters of a slot's cell as the screen shows them."""
    column = slot_column(slot)
    return screen.row_text(slot_row(slot))[column - 1:column - 1 + CELL_WIDTH]


def position_number(book):
    """The book's number within its testament."""
    return book if book <= LAST_OLD_TESTAMENT_BOOK else book - LAST_OLD_TESTAMENT_BOOK


def path(start, target):
    """Arrow keys from one slot to another of the unplaced area: whole
    columns first (left and right move by a whole grid column), then single
    slots."""
    keys = []
    while target - start >= GRID_ROWS:
        keys.append(RIGHT)
        start += GRID_ROWS
    while start - target >= GRID_ROWS:
        keys.append(LEFT)
        start -= GRID_ROWS
    keys.extend([DOWN] * max(0, target - start))
    keys.extend([UP] * max(0, start - target))
    return "".join(keys)


class ScreenPlayer:
    def __init__(self, screen, wrong_picks=None):
        self.screen = screen
        # book number -> wrong picks to make before the right one
        self.wrong_picks = dict(wrong_picks or {})
        self.wrong_picked_books = []  # (slot, book picked, book wanted), in order
        self.last_kind = None  # of the last move: "pick", "wrong" or "step"
        self._hint_at = 0  # the slot of a wrong pick whose hint still shows
        self._step_to = 0
        self._before = (0, 0)

    # The predicates take and ignore an argument, as wait_for passes the session.
    def on_board(self, *_):
        return self.screen.row_text(22)[9:13] == "TIME" and self.whole()

    def whole(self, *_):
        """Whether the unplaced slots show the books still to place, by the
        status row, each once, and one slot at most the cursor mark."""
        try:
            first = self.first_unplaced()
        except ValueError:  # the figure is being rewritten
            return False
        if not 4 <= first <= LAST_SLOT + 1:
            return False
        names = [self.name_at(s) for s in range(first, LAST_SLOT + 1)]
        marks = [s for s in range(first, LAST_SLOT + 1)
                 if self.screen.cell(slot_row(s), slot_column(s) + 2).char in CURSOR_MARKS]
        return sorted(names) == sorted(BOOKS[first - 4:]) and len(marks) <= 1

    def game_over(self, *_):
        return self.screen.row_text(20)[9:18] == "GAME OVER"

    def books_to_go(self):
        return int(self.screen.row_text(21)[20:23])

    def next_book(self):
        return 67 - self.books_to_go()

    def first_unplaced(self):
        return self.next_book() + 3

    def name_at(self, slot):
        return cell_text(self.screen, slot)[4:].rstrip()

    def unplaced(self):
        return [self.name_at(s) for s in range(self.first_unplaced(), LAST_SLOT + 1)]

    def slot_of(self, book):
        name = BOOKS[book - 1]
        for slot in range(self.first_unplaced(), LAST_SLOT + 1):
            if self.name_at(slot) == name:
                return slot
        raise AssertionError(f"{name} is not on the board")

    def cursor_slot(self):
        """The slot whose cell shows the cursor mark; 0 while a hint stands
        in its place."""
        for slot in range(self.first_unplaced(), LAST_SLOT + 1):
            if self.screen.cell(slot_row(slot), slot_column(slot) + 2).char in CURSOR_MARKS:
                return slot
        return 0

    def move(self):
        """The keys of the next move on the board as it stands. After
        sending them, wait until settled() holds."""
        self._before = (self.books_to_go(), self.errors())
        cursor = self.cursor_slot()
        if self._hint_at or cursor == 0:
            # No pick is taken while a hint shows: the cursor must move first.
            at = self._hint_at or self.first_unplaced()
            self._hint_at = 0
            self.last_kind = "step"
            self._step_to = at + 1 if at < LAST_SLOT else at - 1
            return DOWN if at < LAST_SLOT else UP
        wanted = self.next_book()
        target = self.slot_of(wanted)
        first = self.first_unplaced()
        if self.wrong_picks.get(wanted, 0) > 0 and first < LAST_SLOT:
            self.wrong_picks[wanted] -= 1
            decoy = first if target != first else first + 1
            self.wrong_picked_books.append((decoy, BOOK_NUMBERS[self.name_at(decoy)], wanted))
            self.last_kind = "wrong"
            self._hint_at = decoy
            return path(cursor, decoy) + " "
        self.last_kind = "pick"
        return path(cursor, target) + " "

    def settled(self, *_):
        """Whether the screen shows the effect of the last move, on a whole
        board."""
        to_go, errors = self._before
        if not self.game_over() and not self.whole():
            return False
        if self.last_kind == "step":
            return self.cursor_slot() == self._step_to
        if self.last_kind == "wrong":
            return self.errors() > errors
        return self.game_over() or self.books_to_go() < to_go

    def errors(self):
        return int(self.screen.row_text(21)[42:48])

    def step_off_the_next_book(self, timeout=10.0):
        """Waits up to timeout for the cursor on a whole board and, when it
        stands on the next book, moves it a slot (down, or up from the last
        slot) and waits for that, so that SPACE picks wrongly. The screen
        object must also give send(keys) and wait_for(predicate, timeout)."""
        self.screen.wait_for(lambda _: self.whole() and self.cursor_slot() != 0, timeout)
        slot = self.cursor_slot()
        if self.name_at(slot) == BOOKS[self.next_book() - 1]:
            self.screen.send(DOWN if slot < LAST_SLOT else UP)
            self.screen.wait_for(lambda _: self.whole() and self.cursor_slot() not in (0, slot))

    def play(self, timeout=10.0, on_wrong_pick=None):
        """Plays the game on the screen to its game-over prompt; after each
        wrong pick calls on_wrong_pick(slot, picked book, wanted book) on the
        screen as it stands. The screen object must also give send(keys) and
        wait_for(predicate, timeout)."""
        while not self.game_over():
            self.screen.send(self.move())
            self.screen.wait_for(self.settled, timeout)
            if self.last_kind == "wrong" and on_wrong_pick:
                on_wrong_pick(*self.wrong_picked_books[-1])
