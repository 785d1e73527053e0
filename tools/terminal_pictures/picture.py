"""An RGB picture held as rows of bytes: read from the PPM that ImageMagick's
`import` writes, cut to a window, written out as PNG.

PNG is written here with zlib rather than through `convert`, so saving a
shot needs nothing beyond what capturing it needed.
"""
import struct
import zlib


class Picture:
    def __init__(self, width, height, rgb):
        if len(rgb) != width * height * 3:
            raise ValueError(f"{width}x{height} picture needs {width * height * 3} bytes, got {len(rgb)}")
        self.width = width
        self.height = height
        self.rgb = bytes(rgb)

    def row(self, y):
        start = y * self.width * 3
        return self.rgb[start:start + self.width * 3]

    def pixel(self, x, y):
        at = (y * self.width + x) * 3
        return tuple(self.rgb[at:at + 3])

    def crop(self, left, top, width, height):
        left, top = max(0, left), max(0, top)
        width = min(width, self.width - left)
        height = min(height, self.height - top)
        rows = (self.row(top + y)[left * 3:(left + width) * 3] for y in range(height))
        return Picture(width, height, b"".join(rows))

    def is_uniform(self):
        first = self.rgb[:3]
        return self.rgb == first * (self.width * self.height)

    def __eq__(self, other):
        return (isinstance(other, Picture) and self.width == other.width
                and self.height == other.height and self.rgb == other.rgb)


def _ppm_token(data, at):
    """The next whitespace-separated header field from `at`, skipping comments."""
    while True:
        while data[at:at + 1].isspace():
            at += 1
        if data[at:at + 1] != b"#":
            break
        at = data.index(b"\n", at) + 1
    end = at
    while end < len(data) and not data[end:end + 1].isspace():
        end += 1
    return data[at:end], end


def read_ppm(data):
    """A binary 8-bit PPM (P6) as a Picture."""
    magic, at = _ppm_token(data, 0)
    if magic != b"P6":
        raise ValueError(f"not a binary PPM (starts {data[:2]!r})")
    width, at = _ppm_token(data, at)
    height, at = _ppm_token(data, at)
    maxval, at = _ppm_token(data, at)
    if int(maxval) != 255:
        raise ValueError(f"PPM with maximum {int(maxval)}; only 8-bit pictures are read")
    width, height = int(width), int(height)
    start = at + 1  # one whitespace byte ends the header
    return Picture(width, height, data[start:start + width * height * 3])


def png_bytes(picture):
    def chunk(kind, body):
        return (struct.pack(">I", len(body)) + kind + body
                + struct.pack(">I", zlib.crc32(kind + body) & 0xFFFFFFFF))

    header = struct.pack(">IIBBBBB", picture.width, picture.height, 8, 2, 0, 0, 0)
    raw = b"".join(b"\x00" + picture.row(y) for y in range(picture.height))
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header)
            + chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))


def write_png(picture, path):
    with open(path, "wb") as out:
        out.write(png_bytes(picture))
