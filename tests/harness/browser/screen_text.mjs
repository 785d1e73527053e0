// Screens as text, for the browser tests: the IBM PC's code page 437 (its
// glyphs for all 256 codes, as a person reads them off the screen) and the
// golden screen dumps of tests/reader/fixtures (25 glyph lines, "--", 25
// lines of attributes in hex).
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

// Row `row` (1-25) of a model (4000 bytes) as text, trailing blanks dropped.
export function modelRowText(model, row) {
  let text = '';
  for (let column = 0; column < 80; ++column) text += kGlyphs[model[((row - 1) * 80 + column) * 2]];
  return trimRow(text);
}

export function trimRow(text) {
  return text.replace(/[ \u00a0]+$/, '');
}

export function modelAttribute(model, row, column) {
  return model[((row - 1) * 80 + (column - 1)) * 2 + 1];
}

// A fixture as 25 rows of glyphs and 25 rows of 80 attributes.
export function readScreenFixture(name) {
  const lines = fs.readFileSync(path.join(kRepository, 'tests/reader/fixtures', name), 'utf8').split('\n');
  const glyphRows = lines.slice(0, 25);
  if (lines[25] !== '--') throw new Error(`${name}: no "--" after the glyph rows`);
  const attributeRows = lines.slice(26, 51).map((line) => Array.from({ length: 80 },
      (_, column) => parseInt(line.slice(column * 2, column * 2 + 2), 16)));
  return { glyphRows, attributeRows };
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
