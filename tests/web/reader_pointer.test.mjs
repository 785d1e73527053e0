// The reader by pointer in the browser: a tap or click on the connect screen
// and on a menu item, the wheel and swipes through an article. These need
// the reader's routines to ask for pointer input; while the reader takes
// none (the page knows: the program tells it), each test is skipped with a
// message that says so, decided when it runs.
import assert from 'node:assert/strict';
import { describe, test } from 'node:test';

import { PageSession, kDesktop, kPhonePortrait, siteInBrowser } from '../harness/browser/browser_session.mjs';
import { articleLines, highlightedItem, viewerShows } from '../harness/browser/screen_text.mjs';

const kNotYet = 'the reader takes no pointer input yet: presses on its connect screen and menu and wheel steps in its ' +
    'viewer come with the reader\'s own side of pointer input';
const kThird = articleLines('kelvo002.003');

describe('the reader by pointer', () => {
  const site = siteInBrowser();

  // The reader's page at its connect screen, or null (the test skipped)
  // while the reader takes no pointer input.
  async function reader(t, device) {
    const session = await PageSession.open(site.browser, site.server.url, device);
    const snapshot = await session.settle();
    if (!snapshot.pointerInput) {
      await session.close();
      t.skip(kNotYet);
      return null;
    }
    return session;
  }

  // A press where the device presses: a tap on a phone, a click on a desktop.
  async function press(session, device, row, column) {
    const at = await session.cellCentre(row, column);
    if (device.touch) await session.tap(at);
    else await session.page.mouse.click(at.x, at.y);
  }

  async function atTheMenu(session, device) {
    await press(session, device, 13, 40);
    await session.waitFor((s) => s.waiting && highlightedItem(s.model) === 1, 'the menu after a press');
  }

  for (const device of [kPhonePortrait, kDesktop]) {
    const by = device.touch ? 'a tap' : 'a click';
    test(`${by} on the connect screen opens the menu; ${by} on item 3 opens its article, elsewhere nothing`, async (t) => {
      const session = await reader(t, device);
      if (session === null) return;
      await atTheMenu(session, device);
      const menu = (await session.settle()).model;
      for (const [row, column] of [[12, 40], [18, 10], [21, 40], [19, 76]]) await press(session, device, row, column);
      await new Promise((resolve) => setTimeout(resolve, 200));
      assert.deepEqual((await session.settle()).model, menu, 'the title, a blank row and beside the bar do nothing');
      await press(session, device, 17, 40);
      await session.waitFor((s) => s.waiting && viewerShows(s.model, kThird, 1), 'the third article');
      await session.press('Escape');
      await session.waitFor((s) => s.waiting && highlightedItem(s.model) === 3, 'the menu with item 3 highlighted');
      await session.close();
    });
  }

  test('the wheel moves an article three lines a step, and a column sideways', async (t) => {
    const session = await reader(t, kDesktop);
    if (session === null) return;
    await atTheMenu(session, kDesktop);
    await session.press('ArrowDown');
    await session.press('ArrowDown');
    await session.press('Enter');
    await session.waitFor((s) => s.waiting && viewerShows(s.model, kThird, 1), 'the third article');
    const centre = await session.cellCentre(10, 40);
    await session.page.mouse.move(centre.x, centre.y);
    const turns = [
      { delta: { deltaY: 100 }, top: 4, first: 1 },
      { delta: { deltaY: 200 }, top: 10, first: 1 },
      { delta: { deltaY: -100 }, top: 7, first: 1 },
      { delta: { deltaX: 100 }, top: 7, first: 2 },
      { delta: { deltaY: -300 }, top: 1, first: 2 },
      { delta: { deltaY: -100 }, top: 1, first: 2 },  // at the top already
    ];
    for (const turn of turns) {
      await session.page.mouse.wheel(turn.delta);
      await session.waitFor((s) => s.waiting && s.queued === 0 && viewerShows(s.model, kThird, turn.top, turn.first),
                            `${JSON.stringify(turn.delta)}: line ${turn.top}, column ${turn.first}`);
    }
    await session.close();
  });

  test('a swipe through an article follows the finger, a line a row', async (t) => {
    const session = await reader(t, kPhonePortrait);
    if (session === null) return;
    await atTheMenu(session, kPhonePortrait);
    for (const key of ['ArrowDown', 'ArrowDown', 'Enter']) await session.tapOnscreenKey(key);
    await session.waitFor((s) => s.waiting && viewerShows(s.model, kThird, 1), 'the third article');
    const rowHeight = (await session.cellCentre(2, 1)).y - (await session.cellCentre(1, 1)).y;
    const columnWidth = (await session.cellCentre(1, 2)).x - (await session.cellCentre(1, 1)).x;
    const start = await session.cellCentre(18, 40);
    await session.swipe(start, { x: start.x, y: start.y - 9.5 * rowHeight }, 19);
    await session.waitFor((s) => s.waiting && s.queued === 0 && viewerShows(s.model, kThird, 10), 'line 10 on top');
    await session.swipe(start, { x: start.x, y: start.y + 3.5 * rowHeight }, 7);
    await session.waitFor((s) => s.waiting && s.queued === 0 && viewerShows(s.model, kThird, 7), 'line 7 on top');
    await session.swipe(start, { x: start.x - 4.5 * columnWidth, y: start.y }, 9);
    await session.waitFor((s) => s.waiting && s.queued === 0 && viewerShows(s.model, kThird, 7, 5), 'from column 5');
    await session.close();
  });
});
