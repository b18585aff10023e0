'use strict';
// The phone page: pairs with a code, keeps the token, lists, adds and controls downloads through
// the service's JSON routes on this page's own origin.
(function () {
  const TOKEN_KEY = 'vorq-token';
  const TORRENT_LIMIT = 10 * 1024 * 1024;
  const $ = (id) => document.getElementById(id);

  const state = {
    token: null,
    texts: {},
    lang: 'en',
    tab: 'all',
    last: null,
    timer: null,
    failures: 0,
    file: null,
    rows: new Map(),
  };

  // ---- texts ----------------------------------------------------------------------------------
  function T(text) {
    const v = state.texts[text];
    return typeof v === 'string' ? v : text;
  }
  function fill(template, values) {
    return template.replace(/\{(\w+)\}/g, (whole, key) => (key in values ? String(values[key]) : whole));
  }
  function unit(template, n) {
    const v = state.texts['unit:' + template];
    return fill(typeof v === 'string' ? v : template, { n: n });
  }
  function fixed(value, digits) {
    try {
      return new Intl.NumberFormat(state.lang, {
        minimumFractionDigits: digits, maximumFractionDigits: digits, numberingSystem: 'latn',
      }).format(value);
    } catch (e) {
      return value.toFixed(digits);
    }
  }
  function sizeText(bytes) {
    if (bytes === null || bytes === undefined) return '?';
    if (bytes < 1048576) return unit('{n} KB', fixed(bytes / 1024, bytes < 10240 ? 1 : 0));
    if (bytes < 1073741824) return unit('{n} MB', fixed(bytes / 1048576, 1));
    return unit('{n} GB', fixed(bytes / 1073741824, 2));
  }
  function speedText(bps) {
    if (bps < 1048576) return unit('{n} KB/sec', fixed(bps / 1024, 1));
    return unit('{n} MB/sec', fixed(bps / 1048576, 1));
  }
  function translateMarked() {
    document.querySelectorAll('[data-t]').forEach((el) => { el.textContent = T(el.dataset.t); });
    document.querySelectorAll('[data-t-label]').forEach((el) => {
      const t = T(el.dataset.tLabel);
      el.setAttribute('aria-label', t);
      el.title = t;
    });
  }

  // ---- token ----------------------------------------------------------------------------------
  function readToken() {
    try { return localStorage.getItem(TOKEN_KEY); } catch (e) { return null; }
  }
  function keepToken(token) {
    state.token = token;
    try { localStorage.setItem(TOKEN_KEY, token); } catch (e) { /* kept for this visit only */ }
  }
  function dropToken() {
    state.token = null;
    try { localStorage.removeItem(TOKEN_KEY); } catch (e) { /* nothing kept */ }
  }

  // ---- requests -------------------------------------------------------------------------------
  class CallError extends Error {
    constructor(code, answer) { super(code); this.code = code; this.answer = answer; }
  }
  async function call(method, path, body, contentType) {
    const headers = {};
    if (state.token && path !== 'api/texts' && !path.startsWith('api/texts?')) headers.Authorization = 'Bearer ' + state.token;
    let payload;
    if (body !== undefined) {
      if (contentType) {
        headers['Content-Type'] = contentType;
        payload = body;
      } else {
        headers['Content-Type'] = 'application/json';
        payload = JSON.stringify(body);
      }
    }
    let response;
    try {
      response = await fetch(path, { method: method, headers: headers, body: payload, cache: 'no-store', credentials: 'omit' });
    } catch (e) {
      throw new CallError('offline', null);
    }
    let answer = null;
    try {
      const text = await response.text();
      answer = text ? JSON.parse(text) : null;
    } catch (e) {
      answer = null;
    }
    if (response.status === 401) {
      signOut();
      throw new CallError('not-paired', answer);
    }
    if (response.status < 200 || response.status > 299 || (answer && typeof answer === 'object' && 'error' in answer)) {
      throw new CallError(answer && answer.code ? answer.code : String(response.status), answer);
    }
    return answer;
  }

  // ---- toasts ---------------------------------------------------------------------------------
  let toastTimer = null;
  function toast(text, bad) {
    const el = $('toast');
    el.textContent = text;
    el.classList.toggle('bad', !!bad);
    el.hidden = false;
    clearTimeout(toastTimer);
    toastTimer = setTimeout(() => { el.hidden = true; }, bad ? 6000 : 3000);
  }

  // ---- views ----------------------------------------------------------------------------------
  function stopPolling() {
    clearTimeout(state.timer);
    state.timer = null;
  }
  function guessName() {
    const ua = navigator.userAgent || '';
    const rules = [['iPhone', 'iPhone'], ['iPad', 'iPad'], ['Android', 'Android'], ['Windows', 'Windows'],
      ['Mac OS X', 'Mac'], ['Macintosh', 'Mac'], ['CrOS', 'ChromeOS'], ['Linux', 'Linux']];
    for (const [needle, name] of rules) if (ua.includes(needle)) return name;
    return '';
  }
  function showPairing() {
    stopPolling();
    $('main').hidden = true;
    $('menu').hidden = true;
    $('menu-list').hidden = true;
    $('summary').textContent = '';
    $('pair').hidden = false;
    const name = $('name');
    if (!name.value) name.value = guessName();
    const m = /^#pair=(\d{8})$/.exec(location.hash);
    if (m) {
      $('code').value = m[1].slice(0, 4) + ' ' + m[1].slice(4);
      history.replaceState(null, '', location.pathname + location.search);
    }
    ($('code').value ? name : $('code')).focus();
  }
  function showMain() {
    $('pair').hidden = true;
    $('main').hidden = false;
    $('menu').hidden = false;
    poll();
  }
  function signOut() {
    dropToken();
    showPairing();
  }

  // ---- pairing --------------------------------------------------------------------------------
  async function pair(event) {
    event.preventDefault();
    const error = $('pair-error');
    error.textContent = '';
    try {
      const answer = await call('POST', 'api/pair', { code: $('code').value, name: $('name').value });
      keepToken(answer.token);
      $('code').value = '';
      showMain();
    } catch (e) {
      let text;
      if (e.code === 'wrong-code' && e.answer && e.answer.left > 0) text = fill(T('Wrong code. Tries left: {n}'), { n: e.answer.left });
      else if (e.code === 'wrong-code') text = T('Wrong code. Show a new code in Zaro and try again.');
      else if (e.code === 'no-code') text = T('Zaro shows no code now. Click Pair a device there first.');
      else if (e.code === 'too-soon') text = T('Wait a moment, then try again.');
      else if (e.code === 'locked-out' && e.answer)
        text = fill(T('Too many wrong codes from this device. Try again in {n} min, or show a new code in Zaro.'),
                    { n: Math.max(1, Math.ceil(e.answer.wait / 60)) });
      else text = T('Zaro does not answer. Check that it is running and on the same network.');
      error.textContent = text;
    }
  }

  // ---- polling --------------------------------------------------------------------------------
  function schedule() {
    stopPolling();
    if (!state.token || document.visibilityState !== 'visible') return;
    const delay = state.failures === 0 ? 1500 : Math.min(10000, 1500 * (state.failures + 1));
    state.timer = setTimeout(poll, delay);
  }
  async function poll() {
    if (!state.token) return;
    stopPolling();
    try {
      const answer = await call('GET', 'api/list');
      state.last = answer;
      state.failures = 0;
      $('offline').hidden = true;
      draw();
    } catch (e) {
      if (e.code === 'not-paired') return;
      state.failures += 1;
      const banner = $('offline');
      banner.textContent = T('Zaro does not answer. Trying again...');
      banner.hidden = false;
    }
    schedule();
  }

  // ---- drawing --------------------------------------------------------------------------------
  function setOptions(select, entries) {
    const current = Array.from(select.options).map((o) => o.value + '\u0000' + o.textContent).join('\u0001');
    const wanted = entries.map(([value, label]) => value + '\u0000' + label).join('\u0001');
    if (current === wanted) return;
    const chosen = select.value;
    select.textContent = '';
    for (const [value, label] of entries) {
      const option = document.createElement('option');
      option.value = value;
      option.textContent = label;
      select.appendChild(option);
    }
    if (entries.some(([value]) => value === chosen)) select.value = chosen;
  }
  function percentOf(d) {
    if (d.size) return Math.min(100, (d.downloaded / d.size) * 100);
    return d.status === 'Complete' ? 100 : 0;
  }
  function shown(d) {
    if (state.tab === 'active') return d.status !== 'Complete';
    if (state.tab === 'done') return d.status === 'Complete';
    return true;
  }
  function makeRow(id) {
    const row = document.createElement('div');
    row.className = 'row';
    const name = document.createElement('div');
    name.className = 'name';
    name.dir = 'auto';
    const toggle = document.createElement('button');
    toggle.type = 'button';
    toggle.className = 'toggle';
    const remove = document.createElement('button');
    remove.type = 'button';
    remove.className = 'remove';
    remove.textContent = '\u00d7';
    const stateLine = document.createElement('div');
    stateLine.className = 'state';
    const track = document.createElement('div');
    track.className = 'bar-track';
    const fillBar = document.createElement('div');
    fillBar.className = 'bar-fill';
    track.appendChild(fillBar);
    const detail = document.createElement('div');
    detail.className = 'detail';
    const err = document.createElement('div');
    err.className = 'err';
    row.append(name, toggle, remove, stateLine, track, detail, err);
    const parts = { row, name, toggle, remove, stateLine, track, fillBar, detail, err, data: null };
    toggle.addEventListener('click', () => act(parts.data.status === 'Downloading' ? 'pause' : 'start', id));
    remove.addEventListener('click', () => confirmRemove(parts.data));
    return parts;
  }
  function drawRow(parts, d) {
    parts.data = d;
    parts.name.textContent = d.file;
    const known = ['Queued', 'Downloading', 'Stopped', 'Complete', 'Error'];
    parts.stateLine.textContent = known.includes(d.status) ? T(d.status) : d.status;
    parts.stateLine.className = 'state s-' + d.status;
    const complete = d.status === 'Complete';
    const pct = percentOf(d);
    parts.fillBar.style.width = pct + '%';
    parts.track.hidden = complete;
    let detail;
    if (complete) detail = sizeText(d.size !== null && d.size !== undefined ? d.size : d.downloaded);
    else if (d.size) detail = fixed(pct, 1) + '% \u00b7 ' + fill(T('{done} of {size}'), { done: sizeText(d.downloaded), size: sizeText(d.size) });
    else detail = sizeText(d.downloaded);
    if (d.status === 'Downloading' && d.speed) detail += ' \u00b7 ' + speedText(d.speed);
    parts.detail.textContent = detail;
    parts.toggle.hidden = complete;
    parts.toggle.textContent = d.status === 'Downloading' ? T('Pause') : T('Start');
    parts.remove.setAttribute('aria-label', T('Remove'));
    parts.remove.title = T('Remove');
    parts.err.textContent = d.error || '';
    parts.err.hidden = !d.error;
  }
  function draw() {
    const answer = state.last;
    if (!answer) return;
    const downloads = answer.downloads || [];
    const summary = [];
    if (downloads.some((d) => d.status === 'Downloading')) summary.push(speedText(answer.speed || 0));
    if (answer.free !== null && answer.free !== undefined) summary.push(fill(T('{size} free'), { size: sizeText(answer.free) }));
    $('summary').textContent = summary.join(' \u00b7 ');

    setOptions($('category'), [['', T('Automatic (by file type)')]].concat(
      (answer.categories || []).map((c) => [c.key, T(c.name)])));
    setOptions($('when'), [['', T('Start now')]].concat(
      (answer.queues || []).map((q) => [q.name, fill(T('Wait in {queue}'), { queue: T(q.name) })])));

    const chips = $('queues');
    chips.textContent = '';
    for (const q of answer.queues || []) {
      const chip = document.createElement('span');
      chip.className = 'chip' + (q.running ? ' on' : '');
      const label = document.createElement('span');
      label.textContent = T(q.name) + ' (' + (q.ids || []).length + ')';
      const button = document.createElement('button');
      button.type = 'button';
      button.textContent = q.running ? T('Stop') : T('Start');
      button.addEventListener('click', async () => {
        try { await call('POST', 'api/queue', { name: q.name, start: !q.running }); } catch (e) {
          if (e.code !== 'not-paired') toast(T('Zaro could not do it.'), true);
        }
        poll();
      });
      chip.append(label, button);
      chips.appendChild(chip);
    }

    // Newest first: the application lists downloads in the order they were added, and one just
    // added from this page belongs at the top, in sight.
    const list = $('list');
    const wanted = downloads.filter(shown).reverse();
    const keep = new Set(wanted.map((d) => d.id));
    for (const [id, parts] of state.rows) {
      if (!keep.has(id)) {
        parts.row.remove();
        state.rows.delete(id);
      }
    }
    wanted.forEach((d, index) => {
      let parts = state.rows.get(d.id);
      if (!parts) {
        parts = makeRow(d.id);
        state.rows.set(d.id, parts);
      }
      drawRow(parts, d);
      if (list.children[index] !== parts.row) list.insertBefore(parts.row, list.children[index] || null);
    });
    $('empty').hidden = wanted.length > 0;
  }

  // ---- actions --------------------------------------------------------------------------------
  async function act(action, id) {
    try { await call('POST', 'api/act', { action: action, ids: [id] }); } catch (e) {
      if (e.code !== 'not-paired') toast(T('Zaro could not do it.'), true);
    }
    poll();
  }
  function confirmRemove(d) {
    const dialog = $('confirm');
    $('confirm-text').textContent = fill(T('Remove {name} from the list?'), { name: d.file });
    $('confirm-delete').checked = false;
    dialog.onclose = async () => {
      if (dialog.returnValue !== 'remove') return;
      try {
        const answer = await call('POST', 'api/act', { action: $('confirm-delete').checked ? 'delete' : 'remove', ids: [d.id] });
        if (answer && answer.skipped && answer.skipped.length) toast(T('Zaro could not do it.'), true);
      } catch (e) {
        if (e.code !== 'not-paired') toast(T('Zaro could not do it.'), true);
      }
      poll();
    };
    dialog.returnValue = '';
    dialog.showModal();
  }
  function chooseFile() {
    const input = $('file');
    const file = input.files && input.files[0];
    if (!file) return;
    if (file.size > TORRENT_LIMIT) {
      toast(T('This file is too large to be a torrent.'), true);
      input.value = '';
      return;
    }
    state.file = file;
    $('url').value = '';
    $('file-name').textContent = file.name;
  }
  function clearFile() {
    state.file = null;
    $('file').value = '';
    $('file-name').textContent = '';
  }
  async function add(event) {
    event.preventDefault();
    const category = $('category').value;
    const queue = $('when').value;
    const start = queue === '';
    const url = $('url').value.trim();
    if (!url && !state.file) {
      $('url').focus();
      return;
    }
    const button = $('add-button');
    button.disabled = true;
    try {
      let answer;
      if (state.file) {
        const query = new URLSearchParams({ category: category, queue: queue, start: String(start) });
        const bytes = await state.file.arrayBuffer();
        answer = await call('POST', 'api/torrent?' + query.toString(), bytes, 'application/x-bittorrent');
      } else {
        answer = await call('POST', 'api/add', { url: url, category: category, queue: queue, start: start });
      }
      toast(answer && answer.pending ? T('Added. Zaro is reading the torrent: it joins the list in a moment.') : T('Added.'));
      $('url').value = '';
      clearFile();
    } catch (e) {
      if (e.code === 'unsupported') toast(T('Zaro cannot download this address.'), true);
      else if (e.code === 'not-a-torrent') toast(T('This is not a torrent file.'), true);
      else if (e.code !== 'not-paired') toast(T('Zaro could not add it.'), true);
    }
    button.disabled = false;
    poll();
  }

  // ---- start ----------------------------------------------------------------------------------
  async function loadTexts() {
    const languages = (navigator.languages && navigator.languages.length ? navigator.languages : [navigator.language || 'en']).join(',');
    try {
      const answer = await call('GET', 'api/texts?lang=' + encodeURIComponent(languages || 'en'));
      state.texts = (answer && answer.texts) || {};
      state.lang = (answer && answer.lang) || 'en';
      document.documentElement.lang = state.lang;
      document.documentElement.dir = answer && answer.rtl ? 'rtl' : 'ltr';
    } catch (e) {
      state.texts = {};
      state.lang = 'en';
    }
  }

  async function start() {
    state.token = readToken();
    await loadTexts();
    translateMarked();
    $('pair').addEventListener('submit', pair);
    $('add').addEventListener('submit', add);
    $('file').addEventListener('change', chooseFile);
    $('url').addEventListener('input', () => { if (state.file) clearFile(); });
    $('file-button').addEventListener('keydown', (e) => {
      if (e.key === 'Enter' || e.key === ' ') {
        e.preventDefault();
        $('file').click();
      }
    });
    document.querySelectorAll('.tab').forEach((tab) => tab.addEventListener('click', () => {
      state.tab = tab.dataset.tab;
      document.querySelectorAll('.tab').forEach((t) => t.classList.toggle('on', t === tab));
      draw();
    }));
    const menu = $('menu');
    const menuList = $('menu-list');
    menu.addEventListener('click', (e) => {
      e.stopPropagation();
      menuList.hidden = !menuList.hidden;
      menu.setAttribute('aria-expanded', String(!menuList.hidden));
    });
    document.addEventListener('click', () => {
      menuList.hidden = true;
      menu.setAttribute('aria-expanded', 'false');
    });
    $('forget').addEventListener('click', async () => {
      if (!window.confirm(T('Forget this device? It needs a new code to connect again.'))) return;
      try { await call('POST', 'api/forget'); } catch (e) { /* signed out either way */ }
      signOut();
    });
    document.addEventListener('visibilitychange', () => {
      if (document.visibilityState === 'visible' && state.token) poll();
      else stopPolling();
    });
    if (state.token) showMain();
    else showPairing();
  }

  start();
})();
