// The keys a touch device lacks, as buttons beside or below the screen: the
// ones the page's body names in data-onscreen-keys, each sent to the program
// as the key press it stands for, through the program's own translation.
// A button takes no focus (the soft keyboard's field keeps it); held down,
// a movement key repeats at the PC keyboard's rate.
const kelvoKeySize = 44;  // CSS pixels, at least: a fingertip
const kelvoKeyGap = 6;
const kelvoKeyRepeatDelay = 500;
const kelvoKeyRepeatInterval = 91;  // about 11 a second, the PC's typematic rate

// name: [visible label, aria-label, KeyboardEvent.key, KeyboardEvent.code, modifiers, repeats]
// (modifiers as keyboard.js gives them: 1 is Ctrl)
const kelvoOnscreenKeys = {
  Escape: ['Esc', 'Escape', 'Escape', 'Escape', 0, false],
  Enter: ['Enter', 'Enter', 'Enter', 'Enter', 0, false],
  ArrowUp: ['\u2191', 'Up', 'ArrowUp', 'ArrowUp', 0, true],
  ArrowDown: ['\u2193', 'Down', 'ArrowDown', 'ArrowDown', 0, true],
  ArrowLeft: ['\u2190', 'Left', 'ArrowLeft', 'ArrowLeft', 0, true],
  ArrowRight: ['\u2192', 'Right', 'ArrowRight', 'ArrowRight', 0, true],
  PageUp: ['PgUp', 'Page Up', 'PageUp', 'PageUp', 0, true],
  PageDown: ['PgDn', 'Page Down', 'PageDown', 'PageDown', 0, true],
  Home: ['Home', 'Home', 'Home', 'Home', 0, false],
  End: ['End', 'End', 'End', 'End', 0, false],
  Backspace: ['Bksp', 'Backspace', 'Backspace', 'Backspace', 0, true],
  Break: ['Ctrl+\u200bBreak', 'Control Break', 'Cancel', 'Pause', 1, false],  // may break after the +
};

// Where each key sits: below the screen two rows, beside it four of three.
const kelvoKeysBelow = [
  ['Escape', 'Home', 'ArrowUp', 'End', 'PageUp', 'Backspace'],
  ['Enter', 'ArrowLeft', 'ArrowDown', 'ArrowRight', 'PageDown', 'Break'],
];
const kelvoKeysBeside = [
  ['Escape', 'Enter', 'Backspace'],
  ['Home', 'ArrowUp', 'PageUp'],
  ['ArrowLeft', 'ArrowDown', 'ArrowRight'],
  ['End', 'Break', 'PageDown'],
];

class KelvoOnscreenKeys {
  // panel: the element the buttons go in; names: the keys to show;
  // press(key, code, modifiers): sends one key press.
  constructor(panel, names, press) {
    this.panel = panel;
    this.press = press;
    this.repeat = 0;
    const shown = (name) => names.includes(name);
    // Columns below the screen that hold no key of this page are left out.
    this.below = kelvoKeysBelow.map((row) => row.filter((_, column) => kelvoKeysBelow.some((r) => shown(r[column]))));
    this.beside = kelvoKeysBeside;
    for (const name of names) panel.appendChild(this.button(name));
    this.names = names;
  }

  button(name) {
    const key = kelvoOnscreenKeys[name];
    const repeats = key[5];
    const button = document.createElement('button');
    button.type = 'button';
    button.className = 'onscreen-key';
    button.textContent = key[0];
    button.setAttribute('aria-label', key[1]);
    button.dataset.key = name;
    button.style.gridArea = name;
    const send = () => this.press(key[2], key[3], key[4]);
    let pressedByPointer = false;
    button.addEventListener('pointerdown', (event) => {
      event.preventDefault();  // keeps the focus where it is
      pressedByPointer = true;
      button.classList.add('pressed');
      this.stopRepeat();
      send();
      if (repeats) {
        this.repeat = setTimeout(() => {
          this.repeat = setInterval(send, kelvoKeyRepeatInterval);
        }, kelvoKeyRepeatDelay);
      }
    });
    for (const type of ['pointerup', 'pointercancel', 'pointerleave']) {
      button.addEventListener(type, () => {
        button.classList.remove('pressed');
        this.stopRepeat();
      });
    }
    // A click with no pointer before it: the keyboard or a screen reader.
    button.addEventListener('click', () => {
      if (!pressedByPointer) send();
      pressedByPointer = false;
    });
    button.addEventListener('contextmenu', (event) => event.preventDefault());  // a long press is a held key
    return button;
  }

  stopRepeat() {
    clearTimeout(this.repeat);
    clearInterval(this.repeat);
    this.repeat = 0;
  }

  // The panel's size in each place, for the fit.
  static extent(rows) {
    return rows.length * kelvoKeySize + (rows.length - 1) * kelvoKeyGap + 2 * kelvoKeyGap;
  }

  sizes() {
    return { belowHeight: KelvoOnscreenKeys.extent(this.below), besideWidth: KelvoOnscreenKeys.extent(this.beside[0]) };
  }

  // place: 'below' (as wide as `width`) or 'beside'.
  layout(place, width) {
    const rows = place === 'below' ? this.below : this.beside;
    const template = rows.map((row) => `"${row.map((name) => (this.names.includes(name) ? name : '.')).join(' ')}"`);
    const style = this.panel.style;
    style.gridTemplateAreas = template.join(' ');
    style.gridTemplateColumns = place === 'below'
      ? `repeat(${rows[0].length}, minmax(${kelvoKeySize}px, 1fr))` : `repeat(${rows[0].length}, ${kelvoKeySize}px)`;
    style.gridAutoRows = `${kelvoKeySize}px`;
    style.gap = `${kelvoKeyGap}px`;
    style.padding = `${kelvoKeyGap}px`;
    style.width = place === 'below' ? `${width}px` : '';
    this.panel.dataset.place = place;
  }
}
