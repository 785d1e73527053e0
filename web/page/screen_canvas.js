// The PC's colour text screen on a canvas: 80 x 25 cells of 8 x 16 pixels,
// drawn from the VGA font atlas (256 glyphs of 16 bytes, one bit a pixel,
// the leftmost pixel in the high bit) in the VGA's sixteen colours.
//
// The canvas keeps a copy of the cells it shows and, for each cell, how it
// looks. Each present compares the new cells with that copy, draws into one
// 640 x 400 image only the changed cells that look different (a blank on
// black needs nothing on a canvas still black), and puts back only the
// rectangle that changed. A cell of one colour (a blank, a full block, a
// glyph hidden by its blink) is drawn with its neighbours of the same
// colour as one run: a first screen is mostly such runs. Blinking cells
// follow the VGA's timing (on and off every 16 frames of its 70 Hz): a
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

// How a glyph looks: blank (no pixel set), full (every pixel set) or
// neither.
const kelvoBlankGlyph = 0;
const kelvoFullGlyph = 1;
const kelvoDrawnGlyph = 2;
// A cell's look that is one colour alone: this plus the colour.
const kelvoSolidLook = 0x10000;

class KelvoScreenCanvas {
  constructor(canvas, atlas) {
    this.canvas = canvas;
    this.atlas = atlas;
    this.context = canvas.getContext('2d', { alpha: false });
    // All zero: an opaque canvas takes such a pixel as black, as it shows
    // before anything is drawn on it.
    this.image = this.context.createImageData(640, 400);
    this.pixels = new Uint32Array(this.image.data.buffer);
    // Colours as the image's bytes hold them (red first, alpha last).
    this.colours = Uint32Array.from(kelvoVgaPalette, (rgb) =>
      (0xff000000 | ((rgb & 0xff) << 16) | (rgb & 0xff00) | (rgb >>> 16)) >>> 0);
    this.glyphs = new Uint8Array(256);
    for (let code = 0; code < 256; ++code) this.glyphs[code] = KelvoScreenCanvas.glyphKind(atlas, code);
    // The cells start as code 0 in black on black: all black.
    this.cells = new Uint8Array(4000);
    // Each cell's look as the image holds it (see redraw).
    this.looks = new Int32Array(2000).fill(kelvoSolidLook);
    this.blinkingCells = 0;
    this.blinkOn = true;
    this.timer = 0;
    this.dirty = null;
  }

  static glyphKind(atlas, code) {
    const first = atlas[code * 16];
    if (first !== 0 && first !== 0xff) return kelvoDrawnGlyph;
    for (let y = 1; y < 16; ++y) {
      if (atlas[code * 16 + y] !== first) return kelvoDrawnGlyph;
    }
    return first === 0 ? kelvoBlankGlyph : kelvoFullGlyph;
  }

  // cells: 4000 bytes, character then attribute for each cell in screen
  // order. Returns the indices of the cells that changed.
  present(cells) {
    const changed = this.redraw(cells, this.updatePhase(performance.now()));
    this.flush();
    this.schedule();
    return changed;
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
    if (this.blinkingCells === 0) return;
    const wait = kelvoBlinkHalfPeriod - (performance.now() % kelvoBlinkHalfPeriod) + 1;
    this.timer = setTimeout(() => this.tick(), wait);
  }

  tick() {
    this.timer = 0;
    if (this.updatePhase(performance.now())) this.redraw(null, true);
    this.flush();
    this.schedule();
  }

  // One pass over the screen, in one function: the first screen comes
  // before the script engine has compiled any of this. It takes in the new
  // cells (null: none), counts the blinking ones, and draws into the image
  // each cell whose look differs from the image's, the changed ones and,
  // when the phase has changed, the blinking ones; neighbours in one row of
  // one colour are filled as one run. A cell's look is kelvoSolidLook plus
  // the colour for a cell of one colour (a blank, a full block, a glyph in
  // its background's colour or hidden by its blink), else its character and
  // colours, the blink bit aside: two cells of one look have the same
  // pixels. Returns the indices of the cells that changed.
  redraw(cells, phaseChanged) {
    const shown = this.cells;
    const looks = this.looks;
    const glyphs = this.glyphs;
    const hiding = !this.blinkOn;
    const changed = [];
    let blinking = 0;
    let runFirst = -1;
    let runLast = -1;
    let runLook = 0;
    for (let index = 0, at = 0; index < 2000; ++index, at += 2) {
      let character = shown[at];
      let attribute = shown[at + 1];
      let differs = false;
      if (cells !== null && (cells[at] !== character || cells[at + 1] !== attribute)) {
        character = cells[at];
        attribute = cells[at + 1];
        shown[at] = character;
        shown[at + 1] = attribute;
        changed.push(index);
        differs = true;
      }
      const blinks = attribute >= 0x80;
      if (blinks) ++blinking;
      if (!differs && !(blinks && phaseChanged)) continue;
      const background = (attribute >> 4) & 7;
      const foreground = attribute & 15;
      const kind = glyphs[character];
      let look = (character << 8) | (attribute & 0x7f);
      if (kind === kelvoBlankGlyph || foreground === background || (blinks && hiding)) look = kelvoSolidLook + background;
      else if (kind === kelvoFullGlyph) look = kelvoSolidLook + foreground;
      if (look === looks[index]) continue;
      looks[index] = look;
      if (look === runLook && runLast === index - 1 && index % 80 !== 0) {
        runLast = index;
        continue;
      }
      if (runFirst >= 0) this.fillCells(runFirst, runLast, this.colours[runLook - kelvoSolidLook]);
      runFirst = -1;
      runLook = 0;
      if (look >= kelvoSolidLook) {
        runFirst = index;
        runLast = index;
        runLook = look;
      } else {
        this.drawGlyph(index, character, this.colours[foreground], this.colours[background]);
      }
    }
    if (runFirst >= 0) this.fillCells(runFirst, runLast, this.colours[runLook - kelvoSolidLook]);
    this.blinkingCells = blinking;
    return changed;
  }

  // Cells first to last, in one row, in one colour.
  fillCells(first, last, colour) {
    const column = first % 80;
    const row = (first - column) / 80;
    const pixels = this.pixels;
    const width = (last - first + 1) * 8;
    for (let pixel = row * 16 * 640 + column * 8, end = pixel + 16 * 640; pixel < end; pixel += 640) {
      pixels.fill(colour, pixel, pixel + width);
    }
    this.markDirty(column, row);
    this.markDirty(column + last - first, row);
  }

  drawGlyph(index, character, foreground, background) {
    const column = index % 80;
    const row = (index - column) / 80;
    const glyph = character * 16;
    const atlas = this.atlas;
    const pixels = this.pixels;
    let pixel = row * 16 * 640 + column * 8;
    // Eight pixels a glyph row, written out, and a row of one colour filled.
    for (let y = 0; y < 16; ++y, pixel += 640) {
      const bits = atlas[glyph + y];
      if (bits === 0 || bits === 0xff) {
        pixels.fill(bits === 0 ? background : foreground, pixel, pixel + 8);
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
