"""A player of the game that knows only what the terminal shows.

It reads the status row for the books still to place, which gives the next
book in canonical order, finds that book's name and the cursor mark on the
board, and answers with the arrow keys from the cursor's slot to the book's
slot and SPACE. It can be told to pick wrongly first, to see the hints.

The screen is read through any object with row_text(row) and
cell(row, column).char, rows and columns counted from 1, as the harness
Session gives them.
"""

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

LAST_SLOT = 69
# The cursor mark, character 16 of code page 437, as a UTF-8 terminal shows
# it and as the ASCII stand-in.
CURSOR_MARKS = ("\u25ba", ">")

UP, DOWN, RIGHT, LEFT = "\x1b[A", "\x1b[B", "\x1b[C", "\x1b[D"


def slot_row(slot):
    return slot - 18 * ((slot - 1) // 18)


def slot_column(slot):
    """The first column of the slot's cell; the name starts 4 columns on."""
    return 20 * ((slot - 1) // 18) + 1


def path(start, target):
    """Arrow keys from one slot to another of the unplaced area: whole
    columns first (left and right move by 18 slots), then single slots."""
    keys = []
    while target - start >= 18:
        keys.append(RIGHT)
        start += 18
    while start - target >= 18:
        keys.append(LEFT)
        start -= 18
    keys.extend([DOWN] * max(0, target - start))
    keys.extend([UP] * max(0, start - target))
    return "".join(keys)


class ScreenPlayer:
    def __init__(self, screen, wrong_picks=None):
        self.screen = screen
        # book number -> wrong picks to make before the right one
        self.wrong_picks = dict(wrong_picks or {})
        self.wrong_picked_books = []  # (book picked, book wanted), in order

    def on_board(self):
        return self.screen.row_text(22)[9:13] == "TIME"

    def game_over(self):
        return self.screen.row_text(20)[9:18] == "GAME OVER"

    def books_to_go(self):
        return int(self.screen.row_text(21)[20:23])

    def next_book(self):
        return 67 - self.books_to_go()

    def first_unplaced(self):
        return self.next_book() + 3

    def name_at(self, slot):
        column = slot_column(slot) + 4
        return self.screen.row_text(slot_row(slot))[column - 1:column + 14].rstrip()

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
        """The keys of the next move on the board as it stands."""
        cursor = self.cursor_slot()
        if cursor == 0:
            return DOWN  # any arrow withdraws the hint
        wanted = self.next_book()
        target = self.slot_of(wanted)
        first = self.first_unplaced()
        if self.wrong_picks.get(wanted, 0) > 0 and first < LAST_SLOT:
            self.wrong_picks[wanted] -= 1
            decoy = first if target != first else first + 1
            self.wrong_picked_books.append((BOOKS.index(self.name_at(decoy)) + 1, wanted))
            return path(cursor, decoy) + " "
        return path(cursor, target) + " "

    def errors(self):
        return int(self.screen.row_text(21)[42:48])

    def play(self, timeout=10.0):
        """Plays the game on the screen to its game-over prompt. The screen
        object must also give send(keys) and wait_for(predicate, timeout)."""
        while not self.game_over():
            keys = self.move()
            to_go, errors = self.books_to_go(), self.errors()
            self.screen.send(keys)
            if keys == DOWN:
                done = lambda: self.cursor_slot() != 0
            else:
                done = lambda: (self.game_over() or self.books_to_go() < to_go
                                or self.errors() > errors)
            self.screen.wait_for(done, timeout)
