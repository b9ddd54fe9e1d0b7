"""Where the settings page's controls are in the main window, computed from its layout rules: the
panel is sized from the window's minimum height (568) and centred in the window."""

from dataclasses import dataclass

MINIMUM_HEIGHT = 568


@dataclass
class SettingsLayout:
    width: int
    height: int

    @property
    def panel(self):
        """(x, y, width, height) of the panel."""
        s = 0.9 * MINIMUM_HEIGHT
        ph, pw = int(s), int(1.06 * s)
        return self.width // 2 - pw // 2, self.height // 2 - ph // 2, pw, ph

    @property
    def selector(self):
        x, y, pw, ph = self.panel
        return x + round(0.035 * pw), y + round(0.13 * ph), round(0.933 * pw), round(0.2 * ph)

    def device_row(self, index):
        """Centre of a device row (the list scrolled to the top)."""
        x, y, width, height = self.selector
        row = int(0.2 * height)
        top = int(0.05 * height)
        return x + width / 2, y + top + index * row + row / 2

    def loopback(self, part):
        """A point of the loopback switch at a part (0 to 1) of its width."""
        x, y, width, height = self.selector
        item_height = round(0.2 * height)
        return x + part * width, y + height + 10 + item_height / 2

    def slider_row_y(self, index):
        """Vertical centre of slider 0 to 6 (Note Timing ... Zoom)."""
        _, y, _, ph = self.panel
        pitch = int(0.052 * 0.9 * MINIMUM_HEIGHT)
        if index < 4:
            return y + round(0.5 * ph) + index * pitch
        return y + round(0.781 * ph) + (index - 4) * pitch

    def value_box(self, index):
        """Centre of the value box of slider 0 to 6."""
        x, _, width, _ = self.selector
        _, _, pw, _ = self.panel
        box_width = round(0.123 * pw)
        return x + width + 2 - box_width / 2, self.slider_row_y(index)

    def close_button(self):
        x, y, pw, ph = self.panel
        side = round(0.06 * ph)
        return x + round(0.944 * pw) + side / 2, y + side / 2

    def outside(self):
        """A point on the dark veil, left of the panel."""
        x, y, _, ph = self.panel
        return x / 2, y + ph / 2

    def inside(self):
        """A point on the panel's background, between the headings and the sliders."""
        x, y, pw, ph = self.panel
        return x + 0.9 * pw, y + 0.42 * ph

