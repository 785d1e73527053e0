// Screens as text, for the browser tests: the IBM PC's code page 437 (its
// glyphs for all 256 codes, as a person reads them off the screen), the
// golden screen dumps of tests/reader/fixtures (25 glyph lines, "--", 25
// lines of attributes in hex), the sample issue's articles as the viewer
// shows them, and the menu's highlighted item.
import fs from 'node:fs';
import path from 'node:path';

import { kRepository } from './browser_session.mjs';

const kCodePage437 =
    ' ☺☻♥♦♣♠•◘○◙♂♀♪♫☼►◄↕‼¶§▬↨↑↓→←∟↔▲▼ !"#$%&\'()*+,-./0123456789:;<=>?' +
    '@ABCDEFGHIJKLMNOPQRSTUVWXYZ[\\]^_`abcdefghijklmnopqrstuvwxyz{|}~⌂' +
    'ÇüéâäàåçêëèïîìÄÅÉæÆôöòûùÿÖÜ¢£¥₧ƒáíóúñÑªº¿⌐¬½¼¡«»░▒▓│┤╡╢╖╕╣║╗╝╜╛┐' +
    '└┴┬├─┼╞╟╚╔╩╦╠═╬╧╨╤╥╙╘╒╓╫╪┘┌█▄▌▐▀αßΓπΣσµτΦΘΩδ∞φε∩≡±≥≤⌠⌡÷≈°∙·√ⁿ²■\u00a0';
if ([...kCodePage437].length !== 256) throw new Error('the code page table must have 256 glyphs');
const kGlyphs = [...kCodePage437];
const kCodeOfGlyph = new Map(kGlyphs.map((glyph, code) => [glyph, code]));

// Row `row` (1-25) of a model (4000 bytes) as text, trailing blanks dropped.
export function modelRowText(model, row) {
  let text = '';
  for (let column = 0; column < 80; ++column) text += kGlyphs[model[((row - 1) * 80 + column) * 2]];
  return trimRow(text);
}

// The rows of a snapshot that hold text, top to bottom: what the test
// program that shows its inputs has shown, one input a row.
export function echoedLines(snapshot) {
  const lines = [];
  for (let row = 1; row <= 25; ++row) {
    const text = modelRowText(snapshot.model, row);
    if (text !== '') lines.push(text);
  }
  return lines;
}

export function trimRow(text) {
  return text.replace(/[ \u00a0]+$/, '');
}

export function modelAttribute(model, row, column) {
  return model[((row - 1) * 80 + (column - 1)) * 2 + 1];
}

// A fixture as 25 rows of glyphs and 25 rows of 80 attributes.
export function readScreenFixture(name) {
  return parseScreenDump(fs.readFileSync(path.join(kRepository, 'tests/reader/fixtures', name), 'utf8'), name);
}

// A screen dump (25 glyph lines, "--", 25 lines of attributes in hex) as
// readScreenFixture gives it; `source` names it in errors.
export function parseScreenDump(text, source) {
  const lines = text.split('\n');
  const glyphRows = lines.slice(0, 25);
  if (lines[25] !== '--') throw new Error(`${source}: no "--" after the glyph rows`);
  const attributeRows = lines.slice(26, 51).map((line) => Array.from({ length: 80 },
      (_, column) => parseInt(line.slice(column * 2, column * 2 + 2), 16)));
  return { glyphRows, attributeRows };
}

// A dump's cells as a model (4000 bytes: code, attribute); a glyph outside
// the code page or a colour outside the sixteen is an error.
export function dumpModel(dump, source) {
  const model = [];
  for (let row = 1; row <= 25; ++row) {
    const glyphs = [...dump.glyphRows[row - 1]];
    for (let column = 1; column <= 80; ++column) {
      const code = kCodeOfGlyph.get(glyphs[column - 1]);
      const attribute = dump.attributeRows[row - 1][column - 1];
      if (code === undefined || Number.isNaN(attribute)) {
        throw new Error(`${source}: (${row}, ${column}) holds "${glyphs[column - 1]}" in ${attribute}, not a PC cell`);
      }
      model.push(code, attribute);
    }
  }
  return model;
}

// The first difference between a model and a fixture, or null.
export function fixtureDifference(model, fixture) {
  for (let row = 1; row <= 25; ++row) {
    const glyphs = [...fixture.glyphRows[row - 1]];
    for (let column = 1; column <= 80; ++column) {
      const character = kGlyphs[model[((row - 1) * 80 + column - 1) * 2]];
      const attribute = modelAttribute(model, row, column);
      const wanted = fixture.attributeRows[row - 1][column - 1];
      if (character !== glyphs[column - 1] || attribute !== wanted) {
        return `(${row}, ${column}): "${character}" in ${attribute}, fixture "${glyphs[column - 1]}" in ${wanted}`;
      }
    }
  }
  return null;
}

// An article of the sample issue as its lines of bytes (a line ends at CR,
// or CR LF), as the viewer reads them.
export function articleLines(name) {
  const bytes = fs.readFileSync(path.join(kRepository, 'sample-issue', name));
  const lines = [];
  let line = [];
  for (let i = 0; i < bytes.length; ++i) {
    if (bytes[i] === 13) {
      lines.push(line);
      line = [];
      if (bytes[i + 1] === 10) ++i;
    } else {
      line.push(bytes[i]);
    }
  }
  if (line.length > 0) lines.push(line);
  return lines;
}

// The text a row shows for `line` from column `first` (1-based), as
// modelRowText reads a row.
export function shownText(line, first = 1) {
  const cells = new Array(4000).fill(0);
  const shown = (line || []).slice(first - 1, first - 1 + 80);
  for (let column = 0; column < 80; ++column) cells[column * 2] = column < shown.length ? shown[column] : 32;
  return modelRowText(cells, 1);
}

// Whether the viewer's rows 1-21 show `lines` from line `top` (1-based) and
// column `first`.
export function viewerShows(model, lines, top, first = 1) {
  for (let row = 1; row <= 21; ++row) {
    if (modelRowText(model, row) !== shownText(lines[top + row - 2], first)) return false;
  }
  return true;
}

// The menu item (1-5) whose bar is highlighted (white on black over columns
// 25-74, the others light grey), or null when the menu is not showing so.
export function highlightedItem(model) {
  const items = [];
  for (let item = 1; item <= 5; ++item) {
    const bar = [];
    for (let column = 25; column <= 74; ++column) bar.push(modelAttribute(model, 14 + item, column));
    if (bar.every((a) => a === 0x0f)) items.push(item);
    else if (!bar.every((a) => a === 0x07)) return null;
  }
  return items.length === 1 ? items[0] : null;
}
