// The page's side of sending applications (application_outbox.js keeps
// them): the Send offer at the end of a run, the tries, and on appform's
// page where each application stands, in words, with Send and Download for
// those of earlier runs not sent yet.
//
// Either page tries when it opens, when the connection comes back, and
// while any is still to go after a pause that doubles from 5 s to at most
// 5 min; where the browser has Background Sync, the service worker is asked
// to send too, so an application goes with the page closed. The tries take
// only what the applicant chose to send.
const kelvoFirstPause = 5000;
const kelvoLongestPause = 300000;

// Why an application waits, from the last answer to it (0: none came).
function kelvoWaitingReason(record) {
  if (record.status === 0) return record.offline ? 'no connection' : 'no answer from the site';
  if (record.status === 403) return 'the site turned it away for now';
  if (record.status >= 500) return `the site's server failed, ${record.status}`;
  return `the site answered ${record.status}`;
}

// The words for a group of applications in one state: [one, several].
const kelvoStandingWords = {
  sending: () => ['Sending your application to the publisher.', (n) => `Sending ${n} applications to the publisher.`],
  waiting: (reason) => [`Your application is waiting to be sent (${reason}): it goes by itself as soon as it can.`,
    (n) => `${n} applications are waiting to be sent (${reason}): they go by themselves as soon as they can.`],
  later: () => ['Your application goes later: too many applications from this address just now. It is tried again by itself.',
    (n) => `${n} applications go later: too many applications from this address just now. They are tried again by themselves.`],
  tooLarge: () => ['Your application was refused: it is too large for this site. Download it and send it another way.',
    (n) => `${n} applications were refused: too large for this site. Download them and send them another way.`],
  notTaken: () => ['Your application was refused: this site takes no applications. Download it and send it another way.',
    (n) => `${n} applications were refused: this site takes no applications. Download them and send them another way.`],
};

const kelvoTimeWords = (time) => new Date(time).toLocaleString(undefined, { dateStyle: 'medium', timeStyle: 'short' });

// Where the applications stand, as lines: one per group of those still
// here (newest reason first), then one per sent application, newest first.
function kelvoStandingLines(records) {
  const groupOf = (record) => {
    if (record.state !== 'refused') return record.state;
    return record.status === 413 ? 'tooLarge' : 'notTaken';
  };
  const newestFirst = records.slice().sort((a, b) => (b.sentAt || b.stored) - (a.sentAt || a.stored));
  const lines = [];
  for (const group of Object.keys(kelvoStandingWords)) {
    const members = newestFirst.filter((record) => record.state !== 'sent' && groupOf(record) === group);
    if (members.length === 0) continue;
    const words = kelvoStandingWords[group](group === 'waiting' ? kelvoWaitingReason(members[0]) : '');
    lines.push(members.length === 1 ? words[0] : words[1](members.length));
  }
  for (const record of newestFirst) {
    if (record.state !== 'sent') continue;
    lines.push(`Sent to the publisher on ${kelvoTimeWords(record.sentAt)} (reference ${record.id.slice(0, 8)}).`);
  }
  return lines;
}

class KelvoApplicationSending {
  // area: the element that shows where the applications stand, or null on
  // a page that shows none (the reader's).
  constructor(area) {
    this.area = area;
    this.pause = kelvoFirstPause;
    this.timer = 0;
    this.passing = false;
    this.again = false;
    this.thisRun = null;
    this.thisRunSend = null;
    this.notKept = false;
    this.refocus = null;  // the offer to focus once the words are put in again
    this.shown = null;
    this.downloads = new Map();  // id: the address of its file's bytes
    kelvoOutbox.listen(() => this.show());
    window.addEventListener('online', () => {
      this.pause = kelvoFirstPause;
      this.tryNow();
    });
    this.tryNow();
    this.show();
  }

  // The Send button for the file a run wrote, which is kept now, unsent,
  // under an id made now, once per run; `next` takes the focus once Send is
  // pressed. Where the browser will not keep it, Send is taken away: the
  // page sends nothing it could lose.
  offer(bytes, name, next) {
    const id = kelvoOutbox.newId();
    this.thisRun = id;
    if (navigator.storage && navigator.storage.persist) navigator.storage.persist().catch(() => {});
    const kept = kelvoOutbox.keep(id, document.baseURI, name, bytes.slice());
    const button = this.sendButton(id, kept);
    button.id = 'send-application';
    button.addEventListener('click', () => next.focus());
    this.thisRunSend = button;
    kept.catch(() => this.refused(button));
    return button;
  }

  // Send for application `id`, kept once `kept` resolves: the button goes
  // once pressed, and the application to the tries.
  sendButton(id, kept = Promise.resolve()) {
    const button = document.createElement('button');
    button.type = 'button';
    button.textContent = 'Send to the publisher';
    button.addEventListener('click', () => {
      if (document.activeElement === button && this.area !== null && this.area.contains(button)) {
        this.refocus = `download-${id}`;
      }
      button.remove();
      kept.then(() => kelvoOutbox.choose(id)).then(() => this.tryNow(), () => this.refused(button));
    });
    return button;
  }

  // The browser would not keep an application (or its choice to send it).
  refused(button) {
    button.remove();
    this.notKept = true;
    this.show();
  }

  tryNow() {
    clearTimeout(this.timer);
    if (this.passing) {
      this.again = true;
      return;
    }
    this.passing = true;
    kelvoOutbox.sendAll().catch(() => 1).then((left) => {
      this.passing = false;
      if (this.again) {
        this.again = false;
        this.tryNow();
        return;
      }
      if (left === 0) {
        this.pause = kelvoFirstPause;
        return;
      }
      this.timer = setTimeout(() => this.tryNow(), this.pause);
      this.pause = Math.min(this.pause * 2, kelvoLongestPause);
      this.askWorker();
    });
  }

  askWorker() {
    if (!('serviceWorker' in navigator)) return;
    navigator.serviceWorker.getRegistration().then((registration) => {
      if (registration && registration.sync) return registration.sync.register(kelvoOutbox.syncTag);
      return null;
    }).catch(() => {});
  }

  show() {
    if (this.area === null) return;
    kelvoOutbox.records().catch(() => []).then((records) => {
      const thisRun = records.find((record) => record.id === this.thisRun);
      if (thisRun && thisRun.state !== 'unsent') this.thisRunSend.remove();  // sent from another page
      // Earlier runs' files still here (this run's is on the line above).
      const others = records.filter((record) => record.bytes && record.id !== this.thisRun)
        .sort((a, b) => b.stored - a.stored);
      const unsent = others.filter((record) => record.state === 'unsent');
      const earlier = others.filter((record) => record.state !== 'unsent');
      const lines = kelvoStandingLines(records);
      if (this.notKept) {
        lines.unshift('This browser would not keep the application, so it cannot be sent from this page. Download it and send it another way.');
      }
      // Unchanged words are not put in again, so a screen reader does not
      // say them again.
      const said = JSON.stringify([lines, unsent.map((record) => record.id), earlier.map((record) => record.id)]);
      if (said === this.shown) return;
      this.shown = said;
      for (const id of Array.from(this.downloads.keys())) {
        if (!others.some((record) => record.id === id)) {
          URL.revokeObjectURL(this.downloads.get(id));
          this.downloads.delete(id);
        }
      }
      const paragraphs = this.unsentOffers(unsent);
      for (const line of lines) {
        const paragraph = document.createElement('p');
        paragraph.textContent = line;
        paragraphs.push(paragraph);
      }
      if (earlier.length > 0) {
        const paragraph = document.createElement('p');
        for (const record of earlier) {
          paragraph.append(this.downloadLink(record, `Download ${record.name} (reference ${record.id.slice(0, 8)})`), ' ');
        }
        paragraphs.push(paragraph);
      }
      // The offers go with the old words: the focus stays on the same offer
      // (after Send, on that application's Download), or on the first one
      // left, not on the page's start.
      const active = document.activeElement;
      const focused = this.refocus || (this.area.contains(active) ? active.dataset.offer : null);
      this.refocus = null;
      this.area.replaceChildren(...paragraphs);
      const next = this.area.querySelector(`[data-offer="${focused}"]`) || this.area.querySelector('button, a');
      if (focused && next !== null) next.focus();
    });
  }

  // Earlier runs' applications not sent yet, newest first, each in words
  // with its own Send and Download; a count first when several.
  unsentOffers(records) {
    const paragraphs = [];
    if (records.length > 1) {
      const count = document.createElement('p');
      count.textContent = `${records.length} applications are not sent yet.`;
      paragraphs.push(count);
    }
    for (const record of records) {
      const what = `of ${kelvoTimeWords(record.stored)} (reference ${record.id.slice(0, 8)})`;
      const words = document.createElement('span');
      words.id = `unsent-${record.id}`;
      words.textContent = records.length > 1 ? `Application ${what}:` : `Your application ${what} is not sent yet.`;
      const send = this.sendButton(record.id);
      send.dataset.offer = `send-${record.id}`;
      const download = this.downloadLink(record, `Download ${record.name}`);
      for (const offer of [send, download]) offer.setAttribute('aria-describedby', words.id);
      const paragraph = document.createElement('p');
      paragraph.append(words, ' ', send, ' ', download);
      paragraphs.push(paragraph);
    }
    return paragraphs;
  }

  downloadLink(record, text) {
    if (!this.downloads.has(record.id)) {
      this.downloads.set(record.id, URL.createObjectURL(new Blob([record.bytes], { type: 'application/octet-stream' })));
    }
    const link = document.createElement('a');
    link.href = this.downloads.get(record.id);
    link.download = record.name;
    link.textContent = text;
    link.dataset.offer = `download-${record.id}`;
    return link;
  }
}
