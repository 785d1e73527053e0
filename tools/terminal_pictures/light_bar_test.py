"""The light-bar reading on drawn screens whose colours are known, and the
colour arithmetic on the figures the WCAG and the PC give."""
import os
import shutil
import subprocess
import tempfile
import unittest

from contrast import contrast_ratio, hex_colour
from light_bar import MeasureError, measure_light_bar
from picture import Picture, read_ppm, write_png

ITEM_LENGTHS = (41, 50, 45, 45, 11)
FIRST_ITEM_ROW, ITEM_COLUMN = 15, 25
CELL_WIDTH, CELL_HEIGHT = 9, 17


def blend(ink, background, share):
    return tuple(round(b + share * (i - b)) for i, b in zip(ink, background))


def draw_menu(bar_item, bar, other, background, antialiased=False, colour_of_item=None):
    """An 80 x 25 screen with the five menu items, each letter a vertical
    stroke (with blended edges two pixels wide on each side when antialiased,
    so that blends outnumber full ink), the item `bar_item` in `bar`."""
    width, height = 80 * CELL_WIDTH, 25 * CELL_HEIGHT
    pixels = [[background] * width for _ in range(height)]
    for item, length in enumerate(ITEM_LENGTHS, start=1):
        ink = bar if item == bar_item else other
        if colour_of_item and item in colour_of_item:
            ink = colour_of_item[item]
        top = (FIRST_ITEM_ROW + item - 2) * CELL_HEIGHT
        for column in range(ITEM_COLUMN, ITEM_COLUMN + length):
            if column % 7 == 0:  # a blank between words
                continue
            stem = (column - 1) * CELL_WIDTH + 4
            for y in range(top + 4, top + 14):
                pixels[y][stem] = ink
                if antialiased:
                    for dx, share in ((-2, 0.25), (-1, 0.6), (1, 0.6), (2, 0.25)):
                        pixels[y][stem + dx] = blend(ink, background, share)
    return Picture(width, height, b"".join(bytes(c) for row in pixels for c in row))


WHITE, XTERM_GREY, VGA_GREY, BLACK = (255, 255, 255), (229, 229, 229), (170, 170, 170), (0, 0, 0)


class ReadsTheBarsColours(unittest.TestCase):
    CASES = [
        # name, bar, other, background, antialiased
        ("sharp letters on black", WHITE, XTERM_GREY, BLACK, False),
        ("antialiased letters whose blends outnumber their ink", WHITE, XTERM_GREY, BLACK, True),
        ("the PC's grey", WHITE, VGA_GREY, BLACK, True),
        ("a background that is not black", (248, 248, 248), (216, 216, 216), (24, 24, 24), True),
        ("dark letters on a light background", (0, 0, 0), (80, 80, 80), (250, 250, 250), True),
    ]

    def test_cases(self):
        for name, bar, other, background, antialiased in self.CASES:
            with self.subTest(name):
                found = measure_light_bar(draw_menu(1, bar, other, background, antialiased),
                                          draw_menu(3, bar, other, background, antialiased),
                                          CELL_HEIGHT)
                self.assertEqual((found.bar, found.other, found.background), (bar, other, background))
                self.assertAlmostEqual(found.contrast, contrast_ratio(bar, other), places=9)

    def test_item_rows_are_those_of_items_1_and_3(self):
        found = measure_light_bar(draw_menu(1, WHITE, XTERM_GREY, BLACK),
                                  draw_menu(3, WHITE, XTERM_GREY, BLACK), CELL_HEIGHT)
        self.assertEqual(found.item1_rows, (14 * CELL_HEIGHT + 4, 14 * CELL_HEIGHT + 13))
        self.assertEqual(found.item3_rows, (16 * CELL_HEIGHT + 4, 16 * CELL_HEIGHT + 13))


class RefusesShotsItCannotRead(unittest.TestCase):
    CASES = [
        # name, bar on 1, bar "on 3", message part
        ("a bar the same colour as the other items",
         draw_menu(1, XTERM_GREY, XTERM_GREY, BLACK), draw_menu(3, XTERM_GREY, XTERM_GREY, BLACK),
         "cannot be seen"),
        ("a bar that moved to item 2 only",
         draw_menu(1, WHITE, XTERM_GREY, BLACK), draw_menu(2, WHITE, XTERM_GREY, BLACK),
         "not two text rows"),
        ("items 1 and 3 that show different bar colours",
         draw_menu(1, WHITE, XTERM_GREY, BLACK),
         draw_menu(3, WHITE, XTERM_GREY, BLACK, colour_of_item={3: (255, 255, 85)}),
         "disagree"),
        ("a change on one item only",
         draw_menu(1, WHITE, XTERM_GREY, BLACK),
         draw_menu(1, WHITE, XTERM_GREY, BLACK, colour_of_item={1: VGA_GREY}),
         "one band"),
        ("shots of different sizes",
         draw_menu(1, WHITE, XTERM_GREY, BLACK), Picture(2, 2, bytes(12)),
         "differ in size"),
    ]

    def test_cases(self):
        for name, first, second, message in self.CASES:
            with self.subTest(name):
                with self.assertRaisesRegex(MeasureError, message):
                    measure_light_bar(first, second, CELL_HEIGHT)


class ContrastFigures(unittest.TestCase):
    CASES = [
        # first, second, ratio to two places
        (WHITE, BLACK, 21.00),
        (WHITE, XTERM_GREY, 1.26),
        (WHITE, VGA_GREY, 2.32),
        (VGA_GREY, WHITE, 2.32),
        ((221, 221, 221), WHITE, 1.36),
        (BLACK, BLACK, 1.00),
    ]

    def test_cases(self):
        for first, second, ratio in self.CASES:
            with self.subTest(f"{hex_colour(first)} against {hex_colour(second)}"):
                self.assertEqual(round(contrast_ratio(first, second), 2), ratio)


class PictureFiles(unittest.TestCase):
    def test_ppm_header_with_a_comment(self):
        picture = read_ppm(b"P6\n# made by hand\n2 1\n255\n" + bytes([1, 2, 3, 4, 5, 6]))
        self.assertEqual((picture.width, picture.height), (2, 1))
        self.assertEqual(picture.pixel(1, 0), (4, 5, 6))

    def test_ascii_ppm_is_refused(self):
        with self.assertRaisesRegex(ValueError, "not a binary PPM"):
            read_ppm(b"P3\n1 1\n255\n0 0 0\n")

    def test_crop_keeps_the_pixels_it_covers(self):
        picture = draw_menu(1, WHITE, XTERM_GREY, BLACK)
        part = picture.crop(10, 20, 5, 3)
        self.assertEqual([part.pixel(x, y) for y in range(3) for x in range(5)],
                         [picture.pixel(10 + x, 20 + y) for y in range(3) for x in range(5)])

    @unittest.skipUnless(shutil.which("convert"), "ImageMagick is not installed")
    def test_png_reads_back_in_imagemagick_with_the_same_pixels(self):
        picture = draw_menu(3, WHITE, XTERM_GREY, BLACK, antialiased=True).crop(200, 230, 300, 60)
        with tempfile.TemporaryDirectory() as folder:
            path = os.path.join(folder, "shot.png")
            write_png(picture, path)
            back = subprocess.run(["convert", path, "ppm:-"], check=True, capture_output=True).stdout
        self.assertEqual(read_ppm(back), picture)


if __name__ == "__main__":
    unittest.main()
