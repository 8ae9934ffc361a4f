'use strict';
// The quality board's page. Every value from the server is put into the page as text
// (textContent, createTextNode, attribute setters), never as markup.
(function () {
  const view = document.getElementById('view');
  const live = document.getElementById('live');
  let floor = null;          // { silentAfter, tiles: Map station -> tile }
  let beats = new Map();     // station -> heartbeat
  let seals = new Map();     // station -> {text, intact}: how its record seals check
  let silentAfter = 60;
  let current = { kind: 'floor' };   // the view drawn
  let stationTests = null;   // tbody of the station view
  let source = null;         // the live stream, opened from the first view's read
  let pending = null;        // live events that came while a view was being read
  let routes = 0;            // the generation of the latest view asked for

  function el(tag, attrs, ...children) {
    const node = document.createElement(tag);
    for (const [key, value] of Object.entries(attrs || {})) {
      if (key === 'class') node.className = value;
      else if (key === 'text') node.textContent = value;
      else node.setAttribute(key, value);
    }
    for (const child of children) {
      if (child === null || child === undefined) continue;
      node.append(child instanceof Node ? child : document.createTextNode(String(child)));
    }
    return node;
  }
  const verdict = (pass, word) => el('span', { class: pass ? 'pass' : 'fail' }, word || (pass ? '合格' : '不合格'));
  const product = (t) => t.barcode || t.productno || '（无条码）';
  const day = (d) => /^\d{8}$/.test(d) ? d.slice(0, 4) + '-' + d.slice(4, 6) + '-' + d.slice(6) : d;
  const percent = (a, b) => b > 0 ? (100 * a / b).toFixed(1) + '%' : '—';

  async function getJson(url) {
    const response = await fetch(url, { cache: 'no-store' });
    // A refused login is told as plain text.
    const isJson = (response.headers.get('Content-Type') || '').startsWith('application/json');
    const body = isJson ? await response.json() : { error: await response.text() };
    if (!response.ok) throw new Error(body.error || response.statusText);
    return body;
  }
  function showError(error) {
    view.replaceChildren(el('p', { class: 'error' }, '读取失败：', error.message));
  }

  // ---- the floor ----
  function tileNode(tile) {
    const beat = beats.get(tile.station) || (tile.silentFor !== undefined ? tile : null);
    const silent = !beat || beat.silentFor > silentAfter;
    const red = tile.failStreak >= 3;
    const node = el('a', { class: 'tile' + (silent ? ' grey' : red ? ' red' : ''),
                           href: '#station=' + encodeURIComponent(tile.station) });
    node.dataset.station = tile.station;
    node.dataset.state = silent ? 'silent' : red ? 'failing' : 'ok';
    node.append(el('span', { class: 'state' }, silent ? '离线' : '在线'),
                el('div', { class: 'name' }, tile.station));
    const dl = el('dl');
    const row = (term, ...value) => dl.append(el('dt', null, term), el('dd', null, ...value));
    row('今日测试', String(tile.tests), tile.failed ? '（不合格 ' + tile.failed + '）' : '');
    row('一次合格率', percent(tile.firstPass, tile.products), tile.products ? '（' + tile.firstPass + '/' + tile.products + '）' : '');
    if (tile.last) row('最近', el('span', { class: 'product' }, product(tile.last)), ' ', verdict(tile.last.pass));
    else row('最近', '—');
    if (tile.lastFailure) row('最近不合格', el('span', { class: 'product' }, product(tile.lastFailure)), ' ', el('span', { class: 'fail' }, tile.lastFailure.failed || '不合格'));
    if (beat && beat.waiting) row('待发送', String(beat.waiting));
    if (beat && beat.line) row('测试仪', beat.line);
    const seal = seals.get(tile.station);
    row('记录校验', el('span', { class: 'seal ' + (!seal ? 'none' : seal.intact ? 'pass' : 'fail') },
                      seal ? seal.text : '无校验'));
    node.append(dl);
    return node;
  }
  function renderTiles() {
    const box = document.getElementById('tiles');
    if (!box || !floor) return;
    const names = [...floor.tiles.keys()].sort();
    box.replaceChildren(...names.map((name) => tileNode(floor.tiles.get(name))));
  }
  function drawFloor(data) {
    silentAfter = data.silentAfter;
    floor = { tiles: new Map(data.tiles.map((t) => [t.station, t])) };
    const date = el('input', { type: 'date', id: 'csv-date', value: data.today });
    const shift = el('select', { id: 'csv-shift' }, el('option', { value: '' }, '全天'));
    for (let i = 1; i <= data.shifts; ++i) shift.append(el('option', { value: String(i) }, '第' + i + '班'));
    const link = el('a', { id: 'csv-link', href: '#' }, '导出CSV');
    const update = () => {
      const params = new URLSearchParams({ date: date.value });
      if (shift.value) params.set('shift', shift.value);
      link.setAttribute('href', '/api/csv?' + params.toString());
    };
    date.addEventListener('change', update); shift.addEventListener('change', update); update();
    view.replaceChildren(el('h2', null, '车间 ', el('span', { class: 'note' }, data.today)),
                         el('div', { class: 'tiles', id: 'tiles' }),
                         el('div', { class: 'csv' }, '班次或全天的测试记录：', date, shift, link));
    renderTiles();
  }

  // ---- one station ----
  function testRow(t, fresh) {
    const tr = el('tr', { class: 'test-row' + (fresh ? ' new' : '') },
      el('td', null, day(t.date) + ' ' + t.time), el('td', { class: 'product' }, product(t)),
      el('td', null, t.name), el('td', null, verdict(t.pass)), el('td', null, t.failed));
    tr.dataset.id = String(t.id);
    return tr;
  }
  function hourChart(byHour) {
    const ns = 'http://www.w3.org/2000/svg';
    const svg = document.createElementNS(ns, 'svg');
    const w = 24 * 22 + 40, h = 160;
    svg.setAttribute('width', w); svg.setAttribute('height', h); svg.setAttribute('id', 'hour-chart');
    const text = (x, y, s) => { const t = document.createElementNS(ns, 'text'); t.setAttribute('x', x); t.setAttribute('y', y); t.textContent = s; svg.append(t); };
    for (const p of [0, 50, 100]) text(0, 130 - p + 4, p + '%');
    const hours = new Map(byHour.map((b) => [b.hour, b]));
    for (let hour = 0; hour < 24; ++hour) {
      const x = 36 + hour * 22;
      text(x, 150, String(hour).padStart(2, '0'));
      const b = hours.get(hour);
      if (!b) continue;
      const rate = b.passed / b.tests;
      const bar = document.createElementNS(ns, 'rect');
      bar.setAttribute('x', x); bar.setAttribute('y', 130 - rate * 100);
      bar.setAttribute('width', 16); bar.setAttribute('height', Math.max(1, rate * 100));
      bar.setAttribute('fill', rate >= 0.95 ? '#2e9d4a' : rate >= 0.8 ? '#e0a020' : '#d22');
      const title = document.createElementNS(ns, 'title');
      title.textContent = hour + '时：' + b.passed + '/' + b.tests;
      bar.append(title); svg.append(bar);
    }
    return svg;
  }
  function drawStation(data) {
    stationTests = el('tbody', { id: 'station-tests' }, ...data.tests.map((t) => testRow(t, false)));
    const items = el('table', { id: 'failed-items' }, el('tr', null, el('th', null, '项目'), el('th', null, '不合格次数')),
      ...data.failedItems.map((i) => el('tr', null, el('td', null, i.item), el('td', null, String(i.count)))));
    view.replaceChildren(
      el('h2', null, '工位 ', el('span', { id: 'station-name' }, data.station)),
      el('div', { class: 'row' },
        el('div', { class: 'panel' }, el('div', null, '今日每小时合格率'), hourChart(data.byHour)),
        el('div', { class: 'panel' }, el('div', null, '本班不合格项目（', data.shiftFrom.replace('T', ' '), ' 起）'), items)),
      el('table', null, el('thead', null, el('tr', null, ...['时间', '条码/编号', '产品名称', '结论', '不合格项目'].map((h) => el('th', null, h)))), stationTests));
  }

  // ---- one product ----
  function drawProduct(data) {
    const body = el('tbody', { id: 'product-tests' });
    for (const t of data.tests) {
      const readings = el('table', { class: 'readings' }, ...t.readings.map((r) => el('tr', null,
        el('td', null, r.item), el('td', null, r.output), el('td', null, r.measured), el('td', null, r.limits), el('td', null, r.time), el('td', null, verdict(r.pass, r.verdict)))));
      const tr = el('tr', { class: 'test-row' }, el('td', null, t.station), el('td', null, day(t.date) + ' ' + t.time),
        el('td', { class: 'product' }, product(t)), el('td', null, t.name), el('td', null, verdict(t.pass)), el('td', null, readings));
      tr.dataset.id = String(t.id);
      body.append(tr);
    }
    view.replaceChildren(el('h2', null, '产品履历 ', el('span', { id: 'product-query' }, data.query),
                            el('span', { class: 'note' }, '（共 ' + data.tests.length + ' 次测试' + (data.more ? '，只显示最近的' : '') + '）')),
      el('table', null, el('thead', null, el('tr', null, ...['工位', '时间', '条码/编号', '产品名称', '结论', '读数'].map((h) => el('th', null, h)))), body));
  }

  // ---- routing and the live stream ----
  const views = {
    floor: { url: () => '/api/floor', draw: drawFloor },
    station: { url: (v) => '/api/station?name=' + encodeURIComponent(v.name), draw: drawStation },
    product: { url: (v) => '/api/product?q=' + encodeURIComponent(v.text), draw: drawProduct },
  };
  function asked() {
    const hash = decodeURIComponent(location.hash.slice(1));
    if (hash.startsWith('station=')) return { kind: 'station', name: hash.slice(8) };
    if (hash.startsWith('product=')) return { kind: 'product', text: hash.slice(8) };
    return { kind: 'floor' };
  }
  // Each view's read carries a generation: one that answers after a later view was asked for is
  // dropped, so an old read never draws over a newer view. A view's read and a live test can
  // cross: what came meanwhile is kept and laid over the view once it stands, each test in its
  // place by id, each tile only if it is newer. The first view's answer says where the live
  // stream must start so that a test stored during that read comes again rather than never.
  async function route() {
    const generation = ++routes;
    const view = asked();
    pending = [];
    let data = null;
    let failure = null;
    try { data = await getJson(views[view.kind].url(view)); } catch (error) { failure = error; }
    if (generation !== routes) return;
    current = view;
    stationTests = null;
    try {
      if (failure) throw failure;
      views[view.kind].draw(data);
      document.body.dataset.view = view.kind;
    } catch (error) { showError(error); }
    if (!source) connect(data ? data.after : null);
    const missed = pending;
    pending = null;
    missed.forEach(onTests);
  }
  const lastId = (tile) => tile && tile.last ? tile.last.id : 0;
  function onTests(event) {
    if (pending) { pending.push(event); return; }
    if (floor) {
      for (const tile of event.tiles) {
        if (lastId(tile) >= lastId(floor.tiles.get(tile.station))) floor.tiles.set(tile.station, tile);
      }
    }
    if (current.kind === 'floor') renderTiles();
    if (current.kind === 'station' && stationTests) {
      for (const t of event.tests) {
        if (t.station !== current.name || stationTests.querySelector('tr[data-id="' + t.id + '"]')) continue;
        const below = [...stationTests.children].find((row) => Number(row.dataset.id) < t.id);
        stationTests.insertBefore(testRow(t, true), below || null);
        while (stationTests.children.length > 50) stationTests.lastChild.remove();
      }
    }
  }
  function onStatus(event) {
    silentAfter = event.silentAfter;
    beats = new Map(event.stations.map((b) => [b.station, b]));
    seals = new Map(Object.entries(event.seals || {}));
    if (floor) for (const b of event.stations) if (!floor.tiles.has(b.station)) floor.tiles.set(b.station, { station: b.station, tests: 0, failed: 0, products: 0, firstPass: 0, failStreak: 0 });
    if (current.kind === 'floor') renderTiles();
  }
  function connect(after) {
    source = new EventSource('/live' + (after ? '?after=' + encodeURIComponent(after) : ''));
    source.onopen = () => { live.className = 'on'; live.textContent = '实时'; };
    source.onerror = () => { live.className = 'off'; live.textContent = '重新连接中'; };
    source.onmessage = (message) => {
      const event = JSON.parse(message.data);
      if (event.type === 'tests') onTests(event);
      else if (event.type === 'status') onStatus(event);
      else if (event.type === 'resync') route();
    };
  }
  document.getElementById('search').addEventListener('submit', (e) => {
    e.preventDefault();
    const text = document.getElementById('q').value.trim();
    if (text) location.hash = 'product=' + encodeURIComponent(text);
  });
  window.addEventListener('hashchange', route);
  route();
})();
