// The PC's underline cursor as a small element over the canvas: pixel rows
// 13-14 of its cell, in the cell's foreground colour, blinking at the VGA's
// rate (on 8 frames of its 70 Hz, off 8). The browser's compositor blinks it,
// so a blink costs no canvas redraw and no script; still each blink is a
// frame the browser draws. So, as GTK and the terminals built on it do, the
// blink stops after kelvoCursorBlinkTimeout without a change on the screen,
// and the cursor then stays on: a program waiting at an answer costs nothing.
// Each present starts the blink afresh, cursor on, as a text caret does.
const kelvoCursorBlinkPeriod = 2 * 114.15;  // 16 frames of the VGA's 70.086 Hz
const kelvoCursorBlinkTimeout = 10000;

class KelvoScreenCursor {
  // colours: the sixteen colours as CSS colours.
  constructor(screen, colours) {
    this.colours = colours;
    this.element = document.createElement('div');
    this.element.id = 'screen-cursor';
    this.element.hidden = true;
    screen.appendChild(this.element);
    this.index = 0;
    this.visible = false;
    this.colour = 7;
    this.scale = 1;
    this.blink = null;
  }

  // cursorRow 1-25, cursorColumn 1-80; attribute: the cursor cell's;
  // screenChanged: whether any cell changed with this present.
  present(cursorRow, cursorColumn, visible, attribute, screenChanged) {
    const index = (cursorRow - 1) * 80 + (cursorColumn - 1);
    const colour = attribute & 15;
    const moved = index !== this.index || colour !== this.colour || visible !== this.visible;
    this.index = index;
    this.colour = colour;
    this.visible = visible;
    if (moved) this.place();
    if (!visible) this.stopBlink();
    else if (moved || screenChanged || this.blink === null) this.startBlink();
  }

  // scale: CSS pixels per screen pixel.
  layout(scale) {
    this.scale = scale;
    this.place();
  }

  place() {
    const style = this.element.style;
    const column = this.index % 80;
    const row = (this.index - column) / 80;
    style.left = `${column * 8 * this.scale}px`;
    style.top = `${(row * 16 + 13) * this.scale}px`;
    style.width = `${8 * this.scale}px`;
    style.height = `${2 * this.scale}px`;
    style.background = this.colours[this.colour];
    this.element.hidden = !this.visible;
  }

  startBlink() {
    this.stopBlink();
    this.blink = this.element.animate([{ opacity: 1 }, { opacity: 0 }], {
      duration: kelvoCursorBlinkPeriod,
      iterations: Math.ceil(kelvoCursorBlinkTimeout / kelvoCursorBlinkPeriod),
      easing: 'steps(2, jump-none)',  // on the first half of each period, off the second
    });
  }

  stopBlink() {
    if (this.blink !== null) this.blink.cancel();
    this.blink = null;
  }

  // What is shown, for tests.
  state() {
    return {
      index: this.index,
      visible: this.visible,
      colour: this.colour,
      blinking: this.blink !== null && this.blink.playState === 'running',
    };
  }
}
