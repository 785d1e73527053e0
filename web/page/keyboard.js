// Key presses on the focused screen go to the program: the program's own
// code (browser_keys.h, through `translate`) says which are its keys, and
// those are kept from the browser, so Backspace, the F-keys and
// Ctrl+letters reach the program rather than the browser's shortcuts. Tab
// is not among them: it moves the focus, so the keyboard can leave the screen.
// With text selected on the screen, Ctrl+C and Ctrl+Insert copy it, as in
// a terminal window; otherwise Ctrl+C is the program's key 3.
class KelvoKeyboard {
  // translate(key, code, modifiers) gives the input number or -2 for keys
  // the browser keeps, -1 for keys the program drops; deliver(input) hands
  // an input to the program.
  constructor(target, translate, textLayer, deliver) {
    this.translate = translate;
    this.textLayer = textLayer;
    this.deliver = deliver;
    target.addEventListener('keydown', (event) => this.keyDown(event));
  }

  static modifiers(event) {
    return (event.ctrlKey ? 1 : 0) | (event.altKey ? 2 : 0) | (event.shiftKey ? 4 : 0) | (event.metaKey ? 8 : 0) |
        (event.getModifierState('AltGraph') ? 16 : 0) | (event.isComposing || event.keyCode === 229 ? 32 : 0);
  }

  static isCopy(event) {
    return (event.ctrlKey || event.metaKey) && !event.altKey &&
        (event.key === 'c' || event.key === 'C' || event.key === 'Insert');
  }

  keyDown(event) {
    if (KelvoKeyboard.isCopy(event) && this.textLayer.hasSelection()) return;
    const input = this.translate(event.key, event.code, KelvoKeyboard.modifiers(event));
    if (input === -2) return;
    event.preventDefault();
    if (input !== -1) this.deliver(input);
  }
}
