// A terminal program's run for the browser tests: the native program in a
// pseudo-terminal (terminal_screens.cpp), fed the same keys a test gives the
// page, and what a person saw there: each screen as a model the canvas can
// be checked against, its cursor, the exit code and the files it wrote.
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';

import { kNativeBuild, kRepository, scratchFolder } from './browser_session.mjs';
import { dumpModel, parseScreenDump } from './screen_text.mjs';

// The bytes a terminal sends for the keys the tests name as a browser does;
// any other name is a character, sent as its UTF-8.
const kTerminalKeys = { Enter: '\r', Escape: '\x1b', ArrowUp: '\x1b[A', ArrowDown: '\x1b[B', Backspace: '\x7f' };

const kPrograms = {
  kelvo002: { path: 'reader/kelvo002', files: ['kelvo002.001', 'kelvo002.002', 'kelvo002.003', 'kelvo002.004'] },
  appform: { path: 'appform/appform', files: [] },
};

// Runs `program` (a name in kPrograms) with its files beside it, typing each
// step's keys (names as above) in turn; returns the first screen and one
// after each step, the exit code and the files it wrote ({name: bytes}).
export function terminalRun(program, steps) {
  const { path: binary, files } = kPrograms[program];
  const folder = scratchFolder(`kelvo-terminal-${program}`);
  for (const name of files) fs.copyFileSync(path.join(kRepository, 'sample-issue', name), path.join(folder, name));
  const keys = steps.map((step) => step.map((key) => kTerminalKeys[key] ?? key).join(''));
  const output = execFileSync(path.join(kNativeBuild, 'tests/harness/terminal_screens'),
                              [path.join(kNativeBuild, binary), folder, ...keys], { encoding: 'utf8' });
  const parts = output.split('\n==\n');
  const ending = /^exit (\d+)\n$/.exec(parts.pop());
  if (ending === null) throw new Error(`terminal_screens ${program}: no exit code at the end of its output`);
  const screens = parts.map((part, index) => {
    const source = `${program}'s terminal screen ${index}`;
    const lines = part.split('\n');
    const cursor = /^cursor (\d+) (\d+) (shown|hidden)$/.exec(lines[51]);
    if (cursor === null) throw new Error(`${source}: no cursor line after the dump`);
    return {
      model: dumpModel(parseScreenDump(lines.slice(0, 51).join('\n'), source), source),
      cursor: cursor[3] === 'shown' ? { row: Number(cursor[1]), column: Number(cursor[2]) } : null,
    };
  });
  if (screens.length !== steps.length + 1) throw new Error(`terminal_screens ${program}: ${screens.length} screens`);
  const written = {};
  for (const name of fs.readdirSync(folder)) {
    if (!files.includes(name)) written[name] = fs.readFileSync(path.join(folder, name));
  }
  fs.rmSync(folder, { recursive: true, force: true });
  return { screens, exitCode: Number(ending[1]), written };
}
