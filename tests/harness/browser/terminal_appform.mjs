// The file the terminal appform writes for given lines, for the browser
// tests to hold the page's file against: the native program run in a
// pseudo-terminal by terminal_appform_run, each line typed and followed by
// Enter (the first at "Press Enter"), and, when asked, `breakAfter` typed
// and the break key pressed once it has taken the rest.
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';

import { kNativeBuild, scratchFolder } from './browser_session.mjs';

export function terminalFile(lines, { breakAfter = null } = {}) {
  const folder = scratchFolder('kelvo-terminal-appform');
  const args = [path.join(kNativeBuild, 'appform/appform'), folder];
  if (breakAfter !== null) args.push('--then-break', breakAfter);
  const exitCode = execFileSync(path.join(kNativeBuild, 'tests/harness/terminal_appform_run'), [...args, ...lines],
                                { encoding: 'utf8' }).trim();
  const bytes = fs.readFileSync(path.join(folder, 'Zendrath.app'));
  fs.rmSync(folder, { recursive: true, force: true });
  return { exitCode: Number(exitCode), bytes };
}
