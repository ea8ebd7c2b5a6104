'use strict';
// The phone page: records an entry into the book on the home computer. Each request is signed
// with the secret the pairing QR code put in the address's fragment (which the browser never
// sends); entries made while the computer cannot be reached wait on the phone and are sent when
// it answers again, each with an id of its own so that the computer writes it once.
(function () {
  const PAIRING = 'quilmo-phone';
  const QUEUE = 'quilmo-queue';
  const $ = (id) => document.getElementById(id);

  const fromLink = /(?:^#|&)p=([0-9a-f]{16})\.([0-9a-f]{64})(?:&|$)/.exec(location.hash);
  if (fromLink) {
    localStorage.setItem(PAIRING, JSON.stringify({ id: fromLink[1], secret: fromLink[2] }));
    history.replaceState(null, '', location.pathname);  // the secret leaves the address bar
  }
  const pairing = JSON.parse(localStorage.getItem(PAIRING) || 'null');

  const hex = (bytes) => Array.from(bytes, (b) => b.toString(16).padStart(2, '0')).join('');
  const randomHex = (n) => {
    const b = new Uint8Array(n);
    crypto.getRandomValues(b);
    return hex(b);
  };
  const today = () => {
    const d = new Date();
    return d.getFullYear() + '-' + String(d.getMonth() + 1).padStart(2, '0') + '-' + String(d.getDate()).padStart(2, '0');
  };

  // One signed request; the answer's status and JSON, or status 0 when nothing answered.
  async function call(path, payload) {
    const body = JSON.stringify(payload);
    const time = String(Date.now());
    const nonce = randomHex(16);
    const signature = sha256.hmac(pairing.secret, ['POST', path, time, nonce, sha256(body)].join('\n'));
    try {
      const res = await fetch(path, {
        method: 'POST',
        cache: 'no-store',
        credentials: 'omit',
        headers: {
          'Content-Type': 'application/json',
          'X-Quilmo-Phone': pairing.id,
          'X-Quilmo-Time': time,
          'X-Quilmo-Nonce': nonce,
          'X-Quilmo-Signature': signature,
        },
        body,
      });
      return { status: res.status, data: await res.json().catch(() => ({})) };
    } catch (e) {
      return { status: 0, data: {} };
    }
  }

  function say(text, error) {
    $('status').textContent = text;
    $('status').className = error ? 'error' : '';
  }

  const queue = () => JSON.parse(localStorage.getItem(QUEUE) || '[]');
  const saveQueue = (q) => localStorage.setItem(QUEUE, JSON.stringify(q));

  function showQueue() {
    const q = queue();
    $('waiting').hidden = q.length === 0;
    const list = $('waitingList');
    list.replaceChildren();
    for (const e of q) {
      const li = document.createElement('li');
      const what = document.createElement('span');
      what.textContent = e.date.slice(5).replace('-', '/') + ' ' + e.product + (e.problem ? '（' + e.problem + '）' : '');
      const amount = document.createElement('span');
      amount.className = 'amount';
      amount.textContent = e.amount;
      li.append(what, amount);
      list.append(li);
    }
  }

  let book = null;

  function fillSelect(select, names, keep) {
    const before = keep ? select.value : '';
    select.replaceChildren();
    names.forEach((name) => {
      const o = document.createElement('option');
      o.value = name;
      o.textContent = name;
      select.append(o);
    });
    if (before && names.includes(before)) select.value = before;
  }

  function showProducts() {
    const list = $('products');
    list.replaceChildren();
    const c = book && book.categories.find((x) => x.name === $('category').value);
    for (const p of c ? c.products : []) {
      const o = document.createElement('option');
      o.value = p;
      list.append(o);
    }
    const transfer = c && c.transfer;
    $('partnerRow').hidden = !transfer;
    $('partner').required = !!transfer;
  }

  function showLines(lines) {
    const list = $('lines');
    list.replaceChildren();
    for (const l of lines) {
      const li = document.createElement('li');
      const what = document.createElement('span');
      what.textContent = l.product;
      const amount = document.createElement('span');
      amount.className = 'amount' + (l.in ? ' in' : '');
      amount.textContent = l.in ? '+' + l.in : l.out;
      li.append(what, amount);
      list.append(li);
    }
    $('dayTitle').textContent = $('date').value.slice(5).replace('-', '/') + ' の記録（' + $('account').value + '）';
  }

  async function loadBook() {
    const r = await call('/book', { account: $('account').value || '現金', date: $('date').value });
    if (r.status !== 200) {
      say(r.status === 0 ? 'パソコンにつながりません。記録は送信待ちになります。' : '読み込めません（' + (r.data.message || r.status) + '）', true);
      return;
    }
    book = r.data;
    fillSelect($('account'), book.accounts, true);
    fillSelect($('partner'), book.accounts, true);
    fillSelect($('category'), book.categories.map((c) => c.name), true);
    showProducts();
    showLines(book.lines);
    // A word on the last entry stays; a warning that the computer could not be reached goes.
    if (!queue().length && ($('status').className === 'error' || !$('status').textContent)) say('つながっています');
  }

  // Sends what waits, oldest first; stops at the first that cannot reach the computer.
  let sending = false;
  async function sendWaiting() {
    if (sending) return;
    sending = true;
    try {
      let q = queue();
      while (q.length) {
        const e = q[0];
        const r = await call('/entry', e);
        if (r.status === 0 || r.status >= 500 || r.status === 429) {
          say('パソコンにつながりません。' + q.length + ' 件が送信待ちです。', true);
          break;
        }
        q = queue().filter((x) => x.id !== e.id);
        if (r.status !== 200) {
          say('記録できませんでした: ' + e.product + '（' + (r.data.message || r.status) + '）', true);
        } else {
          say('記録しました: ' + e.product);
        }
        saveQueue(q);
      }
    } finally {
      sending = false;
      showQueue();
    }
    await loadBook();
  }

  function start() {
    if (!pairing) {
      $('unpaired').hidden = false;
      document.querySelector('main').hidden = true;
      return;
    }
    $('date').value = today();
    $('category').addEventListener('change', showProducts);
    $('account').addEventListener('change', loadBook);
    $('date').addEventListener('change', loadBook);
    $('entry').addEventListener('submit', (ev) => {
      ev.preventDefault();
      const e = {
        id: randomHex(16),
        account: $('account').value,
        date: $('date').value,
        category: $('category').value,
        product: $('product').value.trim(),
        amount: $('amount').value.trim(),
        partner: $('partnerRow').hidden ? '' : $('partner').value,
      };
      const q = queue();
      q.push(e);
      saveQueue(q);
      $('product').value = '';
      $('amount').value = '';
      showQueue();
      sendWaiting();
    });
    window.addEventListener('online', sendWaiting);
    setInterval(() => { if (queue().length) sendWaiting(); }, 15000);
    showQueue();
    sendWaiting();
  }

  start();
})();
