// The least a page can be that shows an 80 x 25 text screen, the web
// bench's control: 25 rows of 80 characters drawn once with fillText on a
// 640 x 400 canvas, then marked as the programs' pages mark their first
// screen. (A script of its own: the shipped nginx block allows no inline
// script.)
const context = document.querySelector('canvas').getContext('2d', { alpha: false });
context.fillStyle = '#0000aa';
context.fillRect(0, 0, 640, 400);
context.fillStyle = '#aaaaaa';
context.font = '16px monospace';
context.textBaseline = 'top';
const row = 'The quick brown fox jumps over the lazy dog. 0123456789 ABCDEFGHIJKLMNOPQRSTUVWX';
for (let line = 0; line < 25; ++line) context.fillText(row, 0, line * 16, 640);
performance.mark('kelvo-first-screen');
