// The screen's characters as page text laid over the canvas, the way PDF
// viewers make a drawn page selectable: one transparent row of 80 characters
// over each of the 25 rows, in Unicode (code page 437's glyphs), stretched so
// that each character stands over its cell. Only the rows whose characters
// changed are rewritten.
//
// Copying a selection takes the cells' characters from the rows it covers,
// trailing blanks dropped; a row ends in a line break when the selection
// goes on past its last character.
//
// For screen readers, the rows whose characters changed are announced
// politely through a live region, as their words: box-drawing, block and
// shade characters (the screen's pictures and frames) are not read out, and
// a row of nothing else is not announced. A light-bar menu is recognised by its look:
// three or more rows in a row whose texts begin in the same column, each
// text in one attribute, all in the same attribute but one, the highlighted
// bar; its text is announced as selected whenever the highlight moves.
class KelvoTextLayer {
  // glyphs(): the 256 characters shown for the codes, asked for at the first present.
  constructor(layer, announcer, glyphs) {
    this.layer = layer;
    this.announcer = announcer;
    this.makeGlyphs = glyphs;
    this.glyphs = null;
    this.texts = new Array(25).fill('');
    this.rows = [];
    for (let row = 0; row < 25; ++row) {
      const element = document.createElement('div');
      element.className = 'screen-row';
      layer.appendChild(element);
      this.rows.push(element);
    }
    this.scale = 1;
    this.measure = document.createElement('canvas').getContext('2d');
    this.selected = null;
    document.addEventListener('copy', (event) => this.copy(event));
  }

  static isBlank(character) {
    return character === 32 || character === 0 || character === 255;
  }

  rowText(cells, row) {
    let text = '';
    for (let column = 0; column < 80; ++column) text += this.glyphs[cells[(row * 80 + column) * 2]];
    return text;
  }

  static trimmed(text) {
    return text.replace(/[ \u00a0]+$/, '');
  }

  // A row as it is announced: the pieces of text between its pictures
  // (U+2500-U+259F), each trimmed, one space between them; '' for none.
  static spoken(text) {
    return text.split(/[\u2500-\u259f]+/).map((piece) => piece.trim()).filter((piece) => piece !== '').join(' ');
  }

  // changed: the indices of the cells that differ from the last present.
  present(cells, changed) {
    if (this.glyphs === null) this.glyphs = this.makeGlyphs();
    const announced = [];
    let lastRow = -1;
    for (const index of changed) {
      const row = Math.floor(index / 80);
      if (row === lastRow) continue;
      lastRow = row;
      const text = this.rowText(cells, row);
      if (text === this.texts[row]) continue;
      this.texts[row] = text;
      this.rows[row].textContent = text;
      this.fit(row);
      const words = KelvoTextLayer.spoken(text);
      if (words !== '') announced.push(words);
    }
    const selected = KelvoTextLayer.findHighlightedBar(cells);
    const selectedText = selected === null ? null : KelvoTextLayer.spoken(this.texts[selected]);
    const previous = this.selected;
    this.selected = selected === null ? null : { row: selected, text: selectedText };
    if (selected !== null && (previous === null || previous.row !== selected || previous.text !== selectedText ||
                              announced.length > 0)) {
      announced.push(selectedText + ', selected');
    }
    if (announced.length > 0) this.announcer.textContent = announced.join('\n');
  }

  // The row of a light-bar menu's highlighted bar, or null.
  static findHighlightedBar(cells) {
    const starts = [];
    const attributes = [];
    for (let row = 0; row < 25; ++row) {
      starts.push(-1);
      attributes.push(-1);
      let first = 0;
      while (first < 80 && KelvoTextLayer.isBlank(cells[(row * 80 + first) * 2])) ++first;
      let last = 79;
      while (last > first && KelvoTextLayer.isBlank(cells[(row * 80 + last) * 2])) --last;
      if (first === 80) continue;
      const attribute = cells[(row * 80 + first) * 2 + 1];
      let uniform = true;
      for (let column = first; column <= last && uniform; ++column) {
        uniform = cells[(row * 80 + column) * 2 + 1] === attribute;
      }
      if (!uniform) continue;
      starts[row] = first;
      attributes[row] = attribute;
    }
    let found = null;
    for (let top = 0; top < 25;) {
      let bottom = top;
      while (starts[top] >= 0 && bottom + 1 < 25 && starts[bottom + 1] === starts[top]) ++bottom;
      if (starts[top] >= 0 && bottom - top >= 2) {
        const group = attributes.slice(top, bottom + 1);
        const odd = group.filter((a) => a !== group[0]);
        let bar = -1;
        if (odd.length === group.length - 1 && odd.every((a) => a === odd[0])) bar = top;  // the first one differs
        else if (odd.length === 1) bar = top + group.indexOf(odd[0]);
        if (bar >= 0) {
          if (found !== null) return null;  // two menus: no telling which one is live
          found = bar;
        }
      }
      top = bottom + 1;
    }
    return found;
  }

  // scale: device-independent pixels per screen pixel.
  layout(scale) {
    this.scale = scale;
    const fontSize = 16 * scale * 0.8;  // a selection box about a row high
    this.font = `${fontSize}px monospace`;
    this.layer.style.fontSize = `${fontSize}px`;
    this.layer.style.lineHeight = `${16 * scale}px`;
    for (let row = 0; row < 25; ++row) {
      this.rows[row].style.top = `${row * 16 * scale}px`;
      this.rows[row].style.height = `${16 * scale}px`;
      this.fit(row);
    }
  }

  // Stretches the row's text so that it spans its 80 cells exactly.
  fit(row) {
    const text = this.texts[row];
    this.measure.font = this.font;
    const width = text === '' ? 0 : this.measure.measureText(text).width;
    this.rows[row].style.transform = width > 0 ? `scaleX(${640 * this.scale / width})` : '';
  }

  // The (row, column) a selection boundary stands for, or null outside the rows.
  position(node, offset) {
    if (node === this.layer) return offset >= 25 ? { row: 24, column: 80 } : { row: offset, column: 0 };
    let element = node.nodeType === Node.TEXT_NODE ? node.parentNode : node;
    const row = this.rows.indexOf(element);
    if (row < 0) return null;
    if (node !== element) return { row, column: offset };
    return { row, column: offset === 0 ? 0 : this.texts[row].length };
  }

  selectedText(range) {
    const start = this.position(range.startContainer, range.startOffset);
    const end = this.position(range.endContainer, range.endOffset);
    if (start === null || end === null) return null;
    const lines = [];
    for (let row = start.row; row <= end.row; ++row) {
      const text = this.texts[row];
      const from = row === start.row ? start.column : 0;
      const to = row === end.row ? end.column : text.length;
      if (row === end.row && row > start.row && to === 0) break;  // ends where this row begins
      const ended = row < end.row || to > KelvoTextLayer.trimmed(text).length;
      lines.push(KelvoTextLayer.trimmed(text.slice(from, to)) + (ended ? '\n' : ''));
    }
    return lines.join('');
  }

  copy(event) {
    const selection = document.getSelection();
    if (selection === null || selection.rangeCount === 0 || selection.isCollapsed) return;
    const text = this.selectedText(selection.getRangeAt(0));
    if (text === null) return;
    event.clipboardData.setData('text/plain', text);
    event.preventDefault();
  }

  hasSelection() {
    const selection = document.getSelection();
    return selection !== null && !selection.isCollapsed && this.layer.contains(selection.anchorNode);
  }
}
