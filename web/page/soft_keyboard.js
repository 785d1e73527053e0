// The phone's own keyboard for a program that reads a typed line: a tap on
// the screen while the program waits with its cursor shown focuses an
// invisible text field over the cursor, and the phone raises its keyboard
// for it. What the keyboard commits to the field (typed letters, an
// autocorrected word, a pasted word, an input method's composition once it
// ends) goes to the program character by character, each through the
// program's own translation into code page 437, so a character the code page
// lacks is dropped as a typed key is; the keyboard's backspace is Backspace
// and its Enter (or a line break in the text) is Enter.
//
// The field holds what it has sent since the last Enter, so the keyboard
// sees the word it is editing: each change to the field (outside a
// composition) is compared with what was sent, and the difference goes out
// as Backspaces for what was taken away and the characters added. Text that
// the code page drops is left out of both sides. A key that reaches the
// program any other way (an on-screen key, a key press the page translates)
// empties the field, since the program's line no longer ends in its text.
class KelvoSoftKeyboard {
  // screen: the element the field goes in; translate(key, code, modifiers):
  // the program's input number for a key press (-1 dropped, -2 the browser's);
  // deliver(input): hands an input to the program.
  constructor(screen, translate, deliver) {
    this.translate = translate;
    this.deliver = deliver;
    this.sent = [];
    const field = document.createElement('textarea');
    field.id = 'soft-keyboard-field';
    field.setAttribute('aria-label', 'Typed text');
    field.setAttribute('autocapitalize', 'off');
    field.setAttribute('autocomplete', 'off');
    field.setAttribute('enterkeyhint', 'enter');
    field.spellcheck = false;
    field.rows = 1;
    field.tabIndex = -1;  // never shown: a tap focuses it, Tab passes it by
    screen.appendChild(field);
    this.field = field;
    field.addEventListener('beforeinput', (event) => this.beforeInput(event));
    field.addEventListener('input', (event) => {
      if (!event.isComposing) this.take();
    });
    field.addEventListener('compositionend', () => this.take());
  }

  // Raises the keyboard; called from a tap, which lets a page do that.
  focus() {
    this.field.focus({ preventScroll: true });
  }

  blur() {
    this.field.blur();
  }

  focused() {
    return document.activeElement === this.field;
  }

  // The field over the cursor's cell, where the keyboard's suggestions show.
  place(row, column, scale) {
    const style = this.field.style;
    style.left = `${(column - 1) * 8 * scale}px`;
    style.top = `${(row - 1) * 16 * scale}px`;
    style.width = `${8 * scale}px`;
    style.height = `${16 * scale}px`;
  }

  // The program's line has changed some other way.
  forget() {
    if (this.field.value !== '') this.field.value = '';
    this.sent = [];
  }

  // The inputs for the field's characters, those the code page drops left out.
  inputsOf(text) {
    const inputs = [];
    for (const character of text) {
      const input = this.translate(character, '', 0);
      if (input >= 0) inputs.push(input);
    }
    return inputs;
  }

  // The keyboard's Enter, where it comes as an edit rather than a key press.
  // (Its backspace in an empty field comes as a key press: keyboard.js.)
  beforeInput(event) {
    if (event.inputType !== 'insertLineBreak' && event.inputType !== 'insertParagraph') return;
    event.preventDefault();
    this.take();
    this.sendKey('Enter');
    this.forget();
  }

  sendKey(name) {
    const input = this.translate(name, name, 0);
    if (input >= 0) this.deliver(input);
  }

  // Sends the difference between the field and what was sent; each line
  // break in the field is an Enter, and the field keeps what follows it.
  take() {
    let text = this.field.value;
    for (;;) {
      const lineBreak = text.search(/\r\n|\r|\n/);
      const line = lineBreak < 0 ? text : text.slice(0, lineBreak);
      const now = this.inputsOf(line);
      let same = 0;
      while (same < now.length && same < this.sent.length && now[same] === this.sent[same]) ++same;
      for (let i = same; i < this.sent.length; ++i) this.sendKey('Backspace');
      for (let i = same; i < now.length; ++i) this.deliver(now[i]);
      this.sent = now;
      if (lineBreak < 0) break;
      this.sendKey('Enter');
      this.sent = [];
      text = text.slice(lineBreak).replace(/^(\r\n|\r|\n)/, '');
      this.field.value = text;
    }
  }
}
