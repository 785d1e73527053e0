"""Contrast between two colours as the WCAG defines it: the ratio of their
relative luminances, each plus 0.05, the lighter over the darker. 21:1 is
white on black; 1:1 is no difference at all.
"""


def relative_luminance(rgb):
    def linear(channel):
        c = channel / 255
        return c / 12.92 if c <= 0.03928 else ((c + 0.055) / 1.055) ** 2.4

    r, g, b = (linear(c) for c in rgb)
    return 0.2126 * r + 0.7152 * g + 0.0722 * b


def contrast_ratio(first, second):
    lighter, darker = sorted((relative_luminance(first), relative_luminance(second)), reverse=True)
    return (lighter + 0.05) / (darker + 0.05)


def hex_colour(rgb):
    return "#%02X%02X%02X" % tuple(rgb)
