// The applications appform's runs wrote, kept in the browser from the end
// of each run until the publisher's site confirms it. The pages and the
// service worker both hold this file: a page sends when it opens, when the
// connection comes back and after growing pauses (application_sending.js);
// the worker sends on a Background Sync, with no page open.
//
// Each application is one record in IndexedDB under its id (32 hex digits,
// made when its run ended): its address, its file's bytes and its state.
// It starts 'unsent', and none of those tries takes it until the applicant
// chooses to send it, which makes it 'sending'. Sending it is one PUT of
// those bytes to its address; the same id sent again stores the same file
// once, so a try is always safe to repeat. The server's answer sets the
// state:
//   201, 204            sent: the record keeps only the id and the time
//   429                 later: too many from this address; tried again
//   413                 refused: too large; not tried again
//   404, 405, 501       refused: the site takes no applications
//   anything else, or no answer within kAnswerTimeout
//                       waiting: tried again
// One pass at a time across the pages and the worker (a Web Lock where the
// browser has them), so a confirmed application is not sent again by
// another. Where the browser keeps no IndexedDB (storage turned off), the
// records live in this page's memory while it is open.
const kelvoOutbox = (() => {
  const kDatabase = 'kelvo-applications';
  const kStore = 'applications';
  const kAnswerTimeout = 30000;  // ms; the file is under 3 KB
  const kToSend = ['sending', 'waiting', 'later'];
  const changes = typeof BroadcastChannel === 'function' ? new BroadcastChannel(kDatabase) : null;
  let heard = () => {};

  function stateAfter(status) {
    if (status === 201 || status === 204) return 'sent';
    if (status === 429) return 'later';
    if ([413, 404, 405, 501].includes(status)) return 'refused';
    return 'waiting';
  }

  const requested = (request) => new Promise((resolve, reject) => {
    request.onsuccess = () => resolve(request.result);
    request.onerror = () => reject(request.error);
  });

  function inMemory() {
    const records = new Map();
    return {
      all: () => Promise.resolve(Array.from(records.values())),
      put: (record) => {
        records.set(record.id, record);
        return Promise.resolve();
      },
      update: (id, change) => {
        const record = records.has(id) ? change(records.get(id)) : null;
        if (record !== null) records.set(id, record);
        return Promise.resolve();
      },
    };
  }

  function inDatabase(database) {
    const transaction = (mode, work) => new Promise((resolve, reject) => {
      const done = database.transaction(kStore, mode);
      const result = work(done.objectStore(kStore));
      done.oncomplete = () => resolve(result);
      done.onerror = () => reject(done.error);
      done.onabort = () => reject(done.error);
    });
    return {
      all: () => transaction('readonly', (store) => requested(store.getAll())),
      put: (record) => transaction('readwrite', (store) => {
        store.put(record);
      }),
      // `change` gets the record and gives the one to put in its place, or
      // null to leave it; read and written in one transaction, so no other
      // page's or the worker's write comes between.
      update: (id, change) => transaction('readwrite', (store) => {
        const reading = store.get(id);
        reading.onsuccess = () => {
          const record = reading.result === undefined ? null : change(reading.result);
          if (record !== null) store.put(record);
        };
      }),
    };
  }

  let opened = null;
  function store() {
    if (opened === null) {
      opened = new Promise((resolve) => {
        if (typeof indexedDB === 'undefined') {
          resolve(inMemory());
          return;
        }
        const request = indexedDB.open(kDatabase, 1);
        request.onupgradeneeded = () => request.result.createObjectStore(kStore, { keyPath: 'id' });
        request.onsuccess = () => resolve(inDatabase(request.result));
        request.onerror = () => resolve(inMemory());
      });
    }
    return opened;
  }

  function told() {
    heard();
    if (changes !== null) changes.postMessage('changed');
  }

  async function write(record) {
    await (await store()).put(record);
    told();
  }

  // The server's status, or 0 when none came (no connection, no answer in
  // time, a redirect): the bytes go to the address the page made and to no
  // other, with no cookie and no referrer.
  async function put(record) {
    const abort = new AbortController();
    const timer = setTimeout(() => abort.abort(), kAnswerTimeout);
    try {
      const response = await fetch(record.url, {
        method: 'PUT', body: record.bytes, mode: 'same-origin', credentials: 'omit', referrerPolicy: 'no-referrer',
        redirect: 'error', signal: abort.signal,
      });
      return response.status;
    } catch (error) {
      return 0;
    } finally {
      clearTimeout(timer);
    }
  }

  async function sendAll() {
    let left = 0;
    for (const record of await (await store()).all()) {
      if (!kToSend.includes(record.state)) continue;
      await write(Object.assign({}, record, { state: 'sending' }));
      const status = await put(record);
      const state = stateAfter(status);
      if (state === 'sent') {
        await write({ id: record.id, state, sentAt: Date.now() });
      } else {
        await write(Object.assign({}, record, { state, status, offline: status === 0 && navigator.onLine === false }));
      }
      if (kToSend.includes(state)) ++left;
    }
    return left;
  }

  return {
    syncTag: 'kelvo-send-applications',

    newId() {
      const bits = crypto.getRandomValues(new Uint8Array(16));
      return Array.from(bits, (byte) => byte.toString(16).padStart(2, '0')).join('');
    },

    // The file a run has just written, kept unsent: its id, the page it
    // came from (its address is applications/<id>.app beside that page),
    // its file's name and bytes.
    keep(id, page, name, bytes) {
      const url = new URL(`applications/${id}.app`, page).href;
      return write({ id, url, name, bytes, state: 'unsent', stored: Date.now() });
    },

    // The applicant chose to send this unsent application: the tries take
    // it from now on. Any other state is left as it is (sent from another
    // page already, say).
    async choose(id) {
      await (await store()).update(id, (record) => (record.state === 'unsent' ? Object.assign({}, record, { state: 'sending' }) : null));
      told();
    },

    records() {
      return store().then((kept) => kept.all());
    },

    // Sends every application chosen to be sent and not yet confirmed,
    // refused or in another's hands; resolves to how many are still to be
    // sent.
    sendAll() {
      if (typeof navigator.locks === 'object') return navigator.locks.request(kDatabase, sendAll);
      return sendAll();
    },

    // `listener` is called whenever a record changes here or in another
    // page or the worker.
    listen(listener) {
      heard = listener;
      if (changes !== null) changes.onmessage = listener;
    },
  };
})();
