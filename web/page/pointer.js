// Mice, fingers and wheels on the screen, as the console's pointer events:
// a press and a release on the cell under the pointer, and wheel steps. Only
// while the program takes pointer input does anything reach it; the screen
// takes the touch and the wheel in any case, so the page never scrolls or
// zooms under a finger or a wheel on the screen.
//
// - Mouse: a press and release of the main button in one cell, with no
//   movement past kelvoClickSlop, is a click: the press and the release go
//   to the program when the button comes up. Anything longer is the
//   browser's own: a drag selects the text layer's text, as before.
// - Finger or pen: a touch that moves less than kelvoTapSlop is a tap: a
//   press and release on the cell where it began. One that moves farther is
//   a swipe along the axis it first moved on, and it follows the finger:
//   every row of vertical movement is a line and every column of sideways
//   movement a column, the content moving with the finger. A wheel step
//   moves the viewer three lines (kelvoLinesPerWheelStep) or one column, so
//   a vertical swipe gives a step per three rows, sideways one per column,
//   and going back gives them back. A tap while the program waits for a
//   typed line also raises the soft keyboard (soft_keyboard.js).
// - Wheel: one step per notch (a wheel event in lines or pages), or per
//   kelvoWheelStepPixels of a trackpad's pixel deltas, counted on each axis.
const kelvoClickSlop = 3;
const kelvoTapSlop = 10;
const kelvoLinesPerWheelStep = 3;
const kelvoWheelStepPixels = 100;
// PointerKind's order in console/pointer_input.h.
const kelvoPointerKinds = { press: 0, release: 1, wheelUp: 2, wheelDown: 3, wheelLeft: 4, wheelRight: 5 };

class KelvoPointer {
  // screen: the element the cells are laid out on; taken(): whether the
  // program takes pointer input; deliver(kind, row, column): hands an event
  // to the program; tapped(): called after a tap's events, for the soft
  // keyboard.
  constructor(screen, { taken, deliver, tapped }) {
    this.screen = screen;
    this.taken = taken;
    this.deliver = deliver;
    this.tapped = tapped;
    this.gesture = null;
    this.wheel = { x: 0, y: 0 };
    screen.addEventListener('pointerdown', (event) => this.down(event));
    screen.addEventListener('pointermove', (event) => this.move(event));
    screen.addEventListener('pointerup', (event) => this.up(event));
    screen.addEventListener('pointercancel', () => { this.gesture = null; });
    screen.addEventListener('wheel', (event) => this.turn(event), { passive: false });
  }

  // The cell (1-based) under a point in the page's client coordinates.
  cellAt(x, y) {
    const box = this.screen.getBoundingClientRect();
    const clamp = (value, last) => Math.min(last, Math.max(1, value));
    return {
      row: clamp(Math.floor(((y - box.top) * 25) / box.height) + 1, 25),
      column: clamp(Math.floor(((x - box.left) * 80) / box.width) + 1, 80),
    };
  }

  send(kind, cell) {
    if (this.taken()) this.deliver(kind, cell.row, cell.column);
  }

  down(event) {
    if (!event.isPrimary) return;
    if (event.pointerType === 'mouse' && event.button !== 0) return;
    // A touch emulates no mouse after it, whose press would take the focus
    // back from the soft keyboard.
    if (event.pointerType !== 'mouse') event.preventDefault();
    this.gesture = {
      id: event.pointerId,
      touch: event.pointerType !== 'mouse',
      x: event.clientX,
      y: event.clientY,
      cell: this.cellAt(event.clientX, event.clientY),
      axis: null,  // a swipe's axis once it is one; a mouse's drag: 'drag'
      steps: 0,    // wheel steps a swipe has sent, positive down or right
    };
  }

  move(event) {
    const gesture = this.gesture;
    if (gesture === null || event.pointerId !== gesture.id) return;
    const dx = event.clientX - gesture.x;
    const dy = event.clientY - gesture.y;
    if (!gesture.touch) {
      const cell = this.cellAt(event.clientX, event.clientY);
      if (Math.hypot(dx, dy) > kelvoClickSlop || cell.row !== gesture.cell.row || cell.column !== gesture.cell.column) {
        gesture.axis = 'drag';
      }
      return;
    }
    if (gesture.axis === null) {
      if (Math.max(Math.abs(dx), Math.abs(dy)) < kelvoTapSlop) return;
      gesture.axis = Math.abs(dy) >= Math.abs(dx) ? 'y' : 'x';
    }
    const box = this.screen.getBoundingClientRect();
    // The finger moving up or left brings later lines or columns into view.
    const wanted = gesture.axis === 'y'
      ? Math.trunc(-dy / ((box.height / 25) * kelvoLinesPerWheelStep))
      : Math.trunc(-dx / (box.width / 80));
    const cell = this.cellAt(event.clientX, event.clientY);
    const vertical = gesture.axis === 'y';
    const forward = vertical ? kelvoPointerKinds.wheelDown : kelvoPointerKinds.wheelRight;
    const back = vertical ? kelvoPointerKinds.wheelUp : kelvoPointerKinds.wheelLeft;
    for (; gesture.steps < wanted; ++gesture.steps) this.send(forward, cell);
    for (; gesture.steps > wanted; --gesture.steps) this.send(back, cell);
  }

  up(event) {
    const gesture = this.gesture;
    if (gesture === null || event.pointerId !== gesture.id) return;
    this.move(event);
    this.gesture = null;
    if (gesture.axis !== null) return;
    this.send(kelvoPointerKinds.press, gesture.cell);
    this.send(kelvoPointerKinds.release, gesture.cell);
    if (gesture.touch) this.tapped();
  }

  turn(event) {
    if (event.ctrlKey) return;  // the browser's zoom
    event.preventDefault();
    const cell = this.cellAt(event.clientX, event.clientY);
    const notch = event.deltaMode !== WheelEvent.DOM_DELTA_PIXEL;
    this.turnAxis('y', event.deltaY, notch, kelvoPointerKinds.wheelDown, kelvoPointerKinds.wheelUp, cell);
    this.turnAxis('x', event.deltaX, notch, kelvoPointerKinds.wheelRight, kelvoPointerKinds.wheelLeft, cell);
  }

  turnAxis(axis, delta, notch, forward, back, cell) {
    if (delta === 0) return;
    let steps;
    if (notch) {
      steps = Math.sign(delta);
      this.wheel[axis] = 0;
    } else {
      // A turn the other way starts afresh.
      if (Math.sign(this.wheel[axis]) === -Math.sign(delta)) this.wheel[axis] = 0;
      this.wheel[axis] += delta;
      steps = Math.trunc(this.wheel[axis] / kelvoWheelStepPixels);
      this.wheel[axis] -= steps * kelvoWheelStepPixels;
    }
    for (let i = 0; i < Math.abs(steps); ++i) this.send(steps > 0 ? forward : back, cell);
  }
}
