// The PC's colour text screen on a canvas: 80 x 25 cells of 8 x 16 pixels,
// drawn from the VGA font atlas (256 glyphs of 16 bytes, one bit a pixel,
// the leftmost pixel in the high bit) in the VGA's sixteen colours.
//
// The canvas keeps a copy of the cells it shows. Each present compares the
// new cells with that copy and draws only the cells that differ into one
// 640 x 400 image, and puts back only the rectangle that changed. Blinking
// cells follow the VGA's timing (on and off every 16 frames of its 70 Hz): a
// timer runs only while a blinking cell is on the screen, and each tick
// redraws just those cells. Nothing else runs between presents. The cursor
// is not drawn here (screen_cursor.js), so the canvas holds exactly the
// cells' glyphs.
const kelvoVgaPalette = [
  0x000000, 0x0000aa, 0x00aa00, 0x00aaaa, 0xaa0000, 0xaa00aa, 0xaa5500, 0xaaaaaa,
  0x555555, 0x5555ff, 0x55ff55, 0x55ffff, 0xff5555, 0xff55ff, 0xffff55, 0xffffff,
];

// 16 frames of the VGA's 70.086 Hz.
const kelvoBlinkHalfPeriod = 228.3;

class KelvoScreenCanvas {
  constructor(canvas, atlas) {
    this.canvas = canvas;
    this.atlas = atlas;
    this.context = canvas.getContext('2d', { alpha: false });
    this.image = this.context.createImageData(640, 400);
    this.pixels = new Uint32Array(this.image.data.buffer);
    // Colours as the image's bytes hold them (red first, alpha last).
    this.colours = Uint32Array.from(kelvoVgaPalette, (rgb) =>
      (0xff000000 | ((rgb & 0xff) << 16) | (rgb & 0xff00) | (rgb >>> 16)) >>> 0);
    this.cells = new Uint8Array(4000);
    this.blinking = [];
    this.blinkOn = true;
    this.timer = 0;
    this.dirty = null;
    // The cells start as code 0 in black on black, all black pixels, which
    // is what an opaque canvas shows before anything is drawn on it.
    this.pixels.fill(this.colours[0]);
  }

  // cells: 4000 bytes, character then attribute for each cell in screen
  // order. Returns the indices of the cells that changed.
  present(cells) {
    const changed = [];
    for (let index = 0; index < 2000; ++index) {
      const at = index * 2;
      if (cells[at] !== this.cells[at] || cells[at + 1] !== this.cells[at + 1]) changed.push(index);
    }
    this.cells.set(cells);
    if (changed.length > 0) this.findBlinking();
    if (this.updatePhase(performance.now())) for (const index of this.blinking) this.drawCell(index);
    for (const index of changed) this.drawCell(index);
    this.flush();
    this.schedule();
    return changed;
  }

  findBlinking() {
    this.blinking.length = 0;
    for (let index = 0; index < 2000; ++index) {
      if (this.cells[index * 2 + 1] & 0x80) this.blinking.push(index);
    }
  }

  // The phase the clock gives now; true when it differs from the one drawn.
  updatePhase(now) {
    const blinkOn = Math.floor(now / kelvoBlinkHalfPeriod) % 2 === 0;
    const changed = blinkOn !== this.blinkOn;
    this.blinkOn = blinkOn;
    return changed;
  }

  schedule() {
    clearTimeout(this.timer);
    this.timer = 0;
    if (this.blinking.length === 0) return;
    const wait = kelvoBlinkHalfPeriod - (performance.now() % kelvoBlinkHalfPeriod) + 1;
    this.timer = setTimeout(() => this.tick(), wait);
  }

  tick() {
    this.timer = 0;
    if (this.updatePhase(performance.now())) for (const index of this.blinking) this.drawCell(index);
    this.flush();
    this.schedule();
  }

  drawCell(index) {
    const character = this.cells[index * 2];
    const attribute = this.cells[index * 2 + 1];
    const background = this.colours[(attribute >> 4) & 7];
    const hidden = (attribute & 0x80) !== 0 && !this.blinkOn;
    const foreground = hidden ? background : this.colours[attribute & 15];
    const column = index % 80;
    const row = (index - column) / 80;
    const glyph = character * 16;
    const atlas = this.atlas;
    const pixels = this.pixels;
    let pixel = row * 16 * 640 + column * 8;
    // Eight pixels a glyph row, written out, and a blank row filled: the
    // first screen draws every cell before the script engine has compiled
    // this function.
    for (let y = 0; y < 16; ++y, pixel += 640) {
      const bits = atlas[glyph + y];
      if (bits === 0) {
        pixels.fill(background, pixel, pixel + 8);
        continue;
      }
      pixels[pixel] = bits & 0x80 ? foreground : background;
      pixels[pixel + 1] = bits & 0x40 ? foreground : background;
      pixels[pixel + 2] = bits & 0x20 ? foreground : background;
      pixels[pixel + 3] = bits & 0x10 ? foreground : background;
      pixels[pixel + 4] = bits & 0x08 ? foreground : background;
      pixels[pixel + 5] = bits & 0x04 ? foreground : background;
      pixels[pixel + 6] = bits & 0x02 ? foreground : background;
      pixels[pixel + 7] = bits & 0x01 ? foreground : background;
    }
    this.markDirty(column, row);
  }

  markDirty(column, row) {
    const d = this.dirty;
    if (d === null) {
      this.dirty = { left: column, right: column, top: row, bottom: row };
      return;
    }
    if (column < d.left) d.left = column;
    if (column > d.right) d.right = column;
    if (row < d.top) d.top = row;
    if (row > d.bottom) d.bottom = row;
  }

  flush() {
    const d = this.dirty;
    if (d === null) return;
    this.dirty = null;
    this.context.putImageData(this.image, 0, 0, d.left * 8, d.top * 16, (d.right - d.left + 1) * 8,
                              (d.bottom - d.top + 1) * 16);
  }

  // What is drawn now, for tests that read the canvas back.
  drawnState() {
    return { blinkOn: this.blinkOn };
  }
}
