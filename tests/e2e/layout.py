"""Where the main window's controls are, computed from its layout rules, for clicking them: the
main component's layout at the default zoom, the matrix's rows and voice selector."""

from dataclasses import dataclass

ZOOM_FACTOR = 0.02 * 1.0 + 0.01  # "Zoom" 1.0


@dataclass
class MainLayout:
    width: int
    height: int
    screen_width: int
    screen_height: int

    @property
    def menu_bar_height(self):
        return min(self.height, int(ZOOM_FACTOR * self.screen_height * 1.37))

    @property
    def matrix_top(self):
        b = self.menu_bar_height
        return b + min(self.height - b, b)

    @property
    def keyboard_height(self):
        return min(self.height - self.matrix_top, int(ZOOM_FACTOR * self.screen_height * 1.4))

    @property
    def matrix_height(self):
        return self.height - self.keyboard_height - 1 - self.matrix_top

    @property
    def row_height(self):
        return max(1, round(0.91 * ZOOM_FACTOR * self.screen_height))

    @property
    def voice_block(self):
        width = round(9.1 * ZOOM_FACTOR * self.screen_height)
        return (self.width - width) // 2, width

    @property
    def band_height(self):
        return int(1.35 * self.keyboard_height)

    def voice_button(self, row, voice):
        """Centre of the button of voice index 0 to 7 in a row (the rows scrolled to the top)."""
        left, width = self.voice_block
        slot = 7 - voice
        x = left + (round(slot * width / 8) + round((slot + 1) * width / 8)) / 2
        y = self.matrix_top + row * self.row_height + self.row_height / 2
        return x, y

    def selector_button(self, number):
        """Centre of the voice selector button "1" to "8"."""
        left, width = self.voice_block
        rows_bottom = self.matrix_height - self.band_height
        top = rows_bottom + 0.10 * self.band_height
        height = round(0.52 * self.band_height)
        x = left + (8 - number + 0.5) * width / 8
        return x, self.matrix_top + top + height / 2

    def plugin_slot(self, row, slot):
        """Centre of a row's plug-in slot 0 to 2."""
        left, width = self.voice_block
        split = round(width / 4)
        box_height = 0.89 * self.row_height
        box_width = 1.27 * box_height
        inset = (self.row_height - box_height) / 2
        x = left + width + split + inset + 1.13 * box_width * (slot + 1) + box_width / 2
        return x, self.matrix_top + row * self.row_height + self.row_height / 2

    @property
    def transposer_height(self):
        return min(5 * ZOOM_FACTOR * self.screen_height, self.matrix_height - self.band_height)

    def transposer_plus_twelve(self):
        """The "+12" button of an open Transposer editor, which sits centred over the window."""
        return self.width / 2, self.height / 2 - 0.1 * self.transposer_height

    @property
    def settings_left(self):
        """Left edge of the rows' port settings (right of the Mel column)."""
        left, width = self.voice_block
        return left + width + round(width / 4)

    @property
    def port_box_size(self):
        height = 0.89 * self.row_height
        return 1.27 * height, height

    def port_box(self, row):
        """Centre of a row's port box (the rows scrolled to the top)."""
        box_width, box_height = self.port_box_size
        inset = (self.row_height - box_height) / 2
        return self.settings_left + inset + box_width / 2, self.row_centre_y(row)

    def name_label(self, row):
        """A point inside a row's name, near its left end (the rows scrolled to the top)."""
        box_width, box_height = self.port_box_size
        inset = (self.row_height - box_height) / 2
        left = self.settings_left + inset + 1.13 * box_width * 3 + 1.1 * box_width
        return left + 2 * box_height, self.row_centre_y(row)

    def row_centre_y(self, row):
        return self.matrix_top + row * self.row_height + self.row_height / 2

    @property
    def rows_bottom(self):
        """The bottom of the visible rows, in window coordinates."""
        return self.matrix_top + self.matrix_height - self.band_height

    @property
    def visible_rows(self):
        """How many rows are wholly visible when the rows are scrolled to the top."""
        return (self.rows_bottom - self.matrix_top) // self.row_height

    def transposer_value(self):
        """The value field of an open Transposer editor."""
        return self.width / 2, self.height / 2 + 0.1 * self.transposer_height

    @property
    def repeater_bounds(self):
        """(x, y, width, height) of an open Repeater editor, centred over the window."""
        height = min(14 * ZOOM_FACTOR * self.screen_height, 0.8 * self.height)
        width = 1.2 * height
        return (self.width - width) / 2, (self.height - height) / 2, width, height

    def repeater_point(self, x, y):
        """A point of an open Repeater editor given as parts of its width and height."""
        left, top, width, height = self.repeater_bounds
        return left + x * width, top + y * height

    def repeater_tempo(self):
        return self.repeater_point(0.2, 0.1575)

    def split_column_button(self, row, column):
        """Centre of a row's button in the Low (0) or Mel (1) column."""
        left, width = self.voice_block
        split = round(width / 4)
        x = left - split / 2 if column == 0 else left + width + split / 2
        return x, self.row_centre_y(row)

    def split_switch(self, column):
        """Centre of the "Low" (0) or "Mel" (1) switch under the split columns."""
        x, _ = self.split_column_button(0, column)
        return x, self.selector_button(1)[1]

    def menu_button(self, name):
        """(x, y, width, height) of a menu bar button: "bypass", "settings"."""
        s = 0.67 * self.menu_bar_height
        m = (self.menu_bar_height - s) / 2
        if name == "bypass":
            return 1.25 * s + m, m, 3.1 * s, s
        return self.width - 3.63 * s, m, 3.3 * s, s

    @property
    def keyboard_bounds(self):
        """(x, y, width, height) of the on-screen keyboard."""
        white = 52
        width = white * round(ZOOM_FACTOR * 1920 * 12 / white + 0.000000015)
        return (self.width - width) // 2, self.height - self.keyboard_height, width, self.keyboard_height

    def white_key(self, note):
        """A point on the lower part of a white key, clear of its octave number."""
        left, top, width, height = self.keyboard_bounds
        key_width = width // 52
        index = sum(1 for n in range(21, note) if n % 12 in (0, 2, 4, 5, 7, 9, 11))
        return left + index * key_width + 3, top + 0.8 * height

    @property
    def perform_area(self):
        """(x, y, width, height) of the Perform page's visible page of slots."""
        top = self.menu_bar_height
        matrix_height = self.height - self.keyboard_height - 1 - top
        page_height = matrix_height - min(self.band_height, matrix_height)
        reference, room = 0.9 * page_height, 0.9 * self.width
        width, height = (room, room / 1.9) if 1.9 * reference > room else (1.9 * reference, reference)
        width, height = int(width), int(height)
        return self.width // 2 - width // 2, top + page_height // 2 - height // 2, width, height

    def perform_slot(self, slot):
        """Centre of a quick-load slot of the page shown (four columns, five rows)."""
        x, y, width, height = self.perform_area
        column, row = slot % 20 % 4, slot % 20 // 4
        return x + (column + 0.5) * width / 4, y + (row + 0.5) * height / 5
