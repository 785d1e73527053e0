// The page's side of sending applications (application_outbox.js keeps
// them): the Send offer at the end of a run, the tries, and on appform's
// page where each application stands, in words.
//
// Either page tries when it opens, when the connection comes back, and
// while any is still to go after a pause that doubles from 5 s to at most
// 5 min; where the browser has Background Sync, the service worker is asked
// to send too, so an application goes with the page closed.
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
    const time = new Date(record.sentAt).toLocaleString(undefined, { dateStyle: 'medium', timeStyle: 'short' });
    lines.push(`Sent to the publisher on ${time} (reference ${record.id.slice(0, 8)}).`);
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
    this.notKept = false;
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

  // The Send button for the file a run wrote; `next` takes the focus once
  // it is pressed. The id is made now, once per run.
  offer(bytes, name, next) {
    const id = kelvoOutbox.newId();
    const button = document.createElement('button');
    button.type = 'button';
    button.id = 'send-application';
    button.textContent = 'Send to the publisher';
    button.addEventListener('click', () => {
      button.remove();
      next.focus();
      this.thisRun = id;
      if (navigator.storage && navigator.storage.persist) navigator.storage.persist().catch(() => {});
      kelvoOutbox.keep(id, document.baseURI, name, bytes.slice()).then(() => this.tryNow(), () => {
        this.notKept = true;
        this.show();
      });
    });
    return button;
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
      const lines = kelvoStandingLines(records);
      if (this.notKept) lines.unshift('This browser would not keep the application, so it was not sent. Download it and send it another way.');
      const earlier = records.filter((record) => record.bytes && record.id !== this.thisRun);
      // Unchanged words are not put in again, so a screen reader does not
      // say them again.
      const said = JSON.stringify([lines, earlier.map((record) => record.id)]);
      if (said === this.shown) return;
      this.shown = said;
      const paragraphs = lines.map((line) => {
        const paragraph = document.createElement('p');
        paragraph.textContent = line;
        return paragraph;
      });
      // Earlier runs' files still here (this run's is on the line above).
      for (const id of Array.from(this.downloads.keys())) {
        if (!earlier.some((record) => record.id === id)) {
          URL.revokeObjectURL(this.downloads.get(id));
          this.downloads.delete(id);
        }
      }
      if (earlier.length > 0) paragraphs.push(this.downloadLinks(earlier));
      this.area.replaceChildren(...paragraphs);
    });
  }

  downloadLinks(records) {
    const paragraph = document.createElement('p');
    for (const record of records) {
      if (!this.downloads.has(record.id)) {
        this.downloads.set(record.id, URL.createObjectURL(new Blob([record.bytes], { type: 'application/octet-stream' })));
      }
      const link = document.createElement('a');
      link.href = this.downloads.get(record.id);
      link.download = record.name;
      link.textContent = `Download ${record.name} (reference ${record.id.slice(0, 8)})`;
      paragraph.append(link, ' ');
    }
    return paragraph;
  }
}
