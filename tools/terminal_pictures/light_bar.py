"""Reads the reader's menu light bar from two shots of one terminal window:
one with the bar on item 1, one with it on item 3.

Nothing about the font or the window's layout is assumed. Between the two
shots only the letters of items 1 and 3 change colour, so the pixels that
differ are those letters: the upper band of changed pixel rows is item 1,
the lower band item 3. Item 1's letters show the bar's colour in the first
shot and the plain items' colour in the second; item 3's the other way
round. Each colour is so read twice, once per item, and the two readings
must agree.

A letter's pixels are not all of its colour: antialiased edges blend it with
the background, and in thin strokes the blends can outnumber the full-ink
pixels. So a letter colour is the most common colour among the pixels
farthest from the background, not the most common colour overall.

The two bands must stand about two text rows apart (the cell height comes
from the window's height and its rows), which catches a shot of another
screen or a bar that moved by one item instead of two.
"""
from collections import Counter
from dataclasses import dataclass

from contrast import contrast_ratio

# Pixels at least this share of the farthest one's distance from the
# background count as full ink.
FULL_INK_SHARE = 0.9


class MeasureError(Exception):
    pass


@dataclass
class LightBar:
    bar: tuple          # RGB of the bar's letters
    other: tuple        # RGB of the other items' letters
    background: tuple   # RGB behind them
    item1_rows: tuple   # first and last pixel row of item 1's changed letters
    item3_rows: tuple

    @property
    def contrast(self):
        return contrast_ratio(self.bar, self.other)


def changed_pixels(first, second):
    if (first.width, first.height) != (second.width, second.height):
        raise MeasureError(f"shots differ in size: {first.width}x{first.height} "
                           f"and {second.width}x{second.height}")
    changed = []
    for y in range(first.height):
        a, b = first.row(y), second.row(y)
        if a == b:
            continue
        for x in range(first.width):
            at = x * 3
            if a[at:at + 3] != b[at:at + 3]:
                changed.append((x, y))
    return changed


def split_at_widest_gap(pixels):
    """The pixels in two bands of rows, split where the changed rows are farthest apart."""
    rows = sorted({y for _, y in pixels})
    gaps = [(rows[i + 1] - rows[i], i) for i in range(len(rows) - 1)]
    if not gaps or max(gaps)[0] < 2:
        raise MeasureError(f"the changed pixels form one band of rows ({rows[0]}-{rows[-1]}), "
                           "not the two items the bar left and reached")
    split = rows[max(gaps)[1]]
    upper = [p for p in pixels if p[1] <= split]
    lower = [p for p in pixels if p[1] > split]
    return upper, lower


def row_span(pixels):
    ys = [y for _, y in pixels]
    return min(ys), max(ys)


def most_common_colour_around(picture, pixels):
    """The commonest colour in the box around the pixels: the background of a text row."""
    xs = [x for x, _ in pixels]
    top, bottom = row_span(pixels)
    box = picture.crop(min(xs), top, max(xs) - min(xs) + 1, bottom - top + 1)
    colours = Counter(box.pixel(x, y) for y in range(box.height) for x in range(box.width))
    return colours.most_common(1)[0][0]


def ink_colour(picture, pixels, background):
    colours = [picture.pixel(x, y) for x, y in pixels]

    def distance(colour):
        return sum(abs(c - b) for c, b in zip(colour, background))

    farthest = max(distance(c) for c in colours)
    full_ink = [c for c in colours if distance(c) >= FULL_INK_SHARE * farthest]
    return Counter(full_ink).most_common(1)[0][0]


def measure_light_bar(bar_on_1, bar_on_3, cell_height):
    changed = changed_pixels(bar_on_1, bar_on_3)
    if not changed:
        raise MeasureError("no pixel differs between the bar on item 1 and on item 3: "
                           "the bar cannot be seen at all")
    item1, item3 = split_at_widest_gap(changed)
    span1, span3 = row_span(item1), row_span(item3)
    for name, span in (("item 1", span1), ("item 3", span3)):
        if span[1] - span[0] + 1 > 1.5 * cell_height:
            raise MeasureError(f"{name}'s changed pixels span rows {span[0]}-{span[1]}, "
                               f"more than one text row of {cell_height:.1f} pixels")
    apart = (span3[0] + span3[1]) / 2 - (span1[0] + span1[1]) / 2
    if not 1.5 * cell_height <= apart <= 2.5 * cell_height:
        raise MeasureError(f"the two changed items stand {apart:.1f} pixels apart, "
                           f"not two text rows of {cell_height:.1f} pixels")

    background = most_common_colour_around(bar_on_1, item1)
    bar = ink_colour(bar_on_1, item1, background)
    other = ink_colour(bar_on_3, item1, background)
    bar_again = ink_colour(bar_on_3, item3, background)
    other_again = ink_colour(bar_on_1, item3, background)
    if (bar, other) != (bar_again, other_again):
        raise MeasureError(f"items 1 and 3 disagree: bar {bar} and {bar_again}, "
                           f"other items {other} and {other_again}")
    return LightBar(bar, other, background, span1, span3)
