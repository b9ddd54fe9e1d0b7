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
