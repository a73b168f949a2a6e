// The web player in real headless Chromium: the exported demo played from the
// sign-in to its end with the demo's key script as real key events; at every
// key wait the canvas, the model's dump and the text layer against the
// native model's screen of the same wait (`lesson shots`), pixel for pixel;
// the beep in the audio graph; axe-core; the keyboard alone; the single file
// from disk.
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { after, before, describe, test } from 'node:test';
import { pathToFileURL } from 'node:url';
import { DEMO, ROOT, cleanup, exportDemo, launch, nativeShots, parseKeyScript, press, serve } from './lib.mjs';

// Installed before the page's scripts: keeps what the player shows at each
// key wait, and records what reaches the real WebAudio graph.
function pageProbe() {
  window.__lpc = { waits: [], events: [], audio: [] };
  document.addEventListener('lessonwait', (e) => {
    const canvas = e.target.querySelector('canvas');
    const px = canvas.getContext('2d').getImageData(0, 0, canvas.width, canvas.height).data;
    const rows = [...e.target.querySelectorAll('.lpc-rows p')].map((p) => [Number(p.dataset.row), p.textContent]);
    window.__lpc.waits.push({
      dump: e.detail.dump, px: new Uint8Array(px), rows,
      live: e.target.querySelector('.lpc-live').textContent, focus: document.activeElement.className,
    });
  });
  document.addEventListener('lessonend', (e) => { window.__lpc.status = e.detail.status; });
  const start = OscillatorNode.prototype.start;
  OscillatorNode.prototype.start = function (...a) {
    window.__lpc.audio.push({ start: true, state: this.context.state, hz: this.frequency.value, type: this.type });
    return start.apply(this, a);
  };
  const connect = AudioNode.prototype.connect;
  AudioNode.prototype.connect = function (dest, ...a) {
    window.__lpc.audio.push({ from: this.constructor.name, to: dest.constructor.name });
    return connect.call(this, dest, ...a);
  };
}

// The wait number n (0-based) as the page kept it; its pixels are dropped
// from the page once read.
async function takeWait(page, n) {
  await page.waitForFunction((k) => window.__lpc.waits.length > k, { timeout: 10000 }, n);
  const w = await page.evaluate((k) => {
    const x = window.__lpc.waits[k];
    let bin = '';
    for (let i = 0; x.px && i < x.px.length; i += 0x8000) bin += String.fromCharCode.apply(null, x.px.subarray(i, i + 0x8000));
    x.px = null;
    return { dump: x.dump, px: btoa(bin), rows: x.rows, live: x.live, focus: x.focus };
  }, n);
  w.px = Buffer.from(w.px, 'base64');
  return w;
}

// The canvas (640 x 200 dots) against a native PNG (each dot row twice).
function firstPixelDifference(canvas, png) {
  if (png.width !== 640 || png.height !== 400) return `native PNG is ${png.width} x ${png.height}`;
  for (let y = 0; y < 200; ++y) {
    for (let x = 0; x < 640; ++x) {
      const i = 4 * (y * 640 + x);
      const got = (canvas[i] << 16) | (canvas[i + 1] << 8) | canvas[i + 2];
      for (const ny of [2 * y, 2 * y + 1]) {
        const want = png.px[ny * 640 + x];
        if (got !== want || canvas[i + 3] !== 255) {
          return `dot (${x}, ${y}): canvas #${got.toString(16).padStart(6, '0')}, native #${want.toString(16).padStart(6, '0')}`;
        }
      }
    }
  }
  return null;
}

// The text rows of a dump that are not blank, right-trimmed, with their row numbers.
function dumpTextRows(dump) {
  const lines = dump.split('\n');
  const start = lines.indexOf('text:');
  return lines.slice(start + 1, start + 26).map((r, i) => [i + 1, r.replace(/\s+$/, '')]).filter(([, r]) => r.trim());
}

async function openPage(browser, url) {
  const page = await browser.newPage();
  const errors = [];
  page.on('pageerror', (e) => errors.push(e.message));
  page.on('console', (m) => { if (m.type() === 'error') errors.push(m.text()); });
  await page.setViewport({ width: 1300, height: 1100 });
  await page.evaluateOnNewDocument(pageProbe);
  await page.goto(url);
  return { page, errors };
}

describe('web player in Chromium', () => {
  let browser, server, site, shots, keys;

  before(async () => {
    shots = nativeShots();
    keys = parseKeyScript(fs.readFileSync(path.join(DEMO, 'demo-keys.txt'), 'utf8'));
    site = exportDemo();
    server = await serve(site);
    browser = await launch();
  });
  after(async () => {
    if (browser) await browser.close();
    if (server) await server.close();
    cleanup();
  });

  test('plays the demo from the sign-in to its end, every key wait pixel for pixel the native screen', async () => {
    const { page, errors } = await openPage(browser, server.url);
    assert.equal(await page.title(), 'Objectives, benefits and features');
    let shot = -1, last = null, newPages = 0;
    for (let n = 0; n < keys.length; ++n) {
      const w = await takeWait(page, n);
      if (w.dump !== last) {
        shot += 1;
        last = w.dump;
      }
      const where = `wait ${n + 1} (native ${shots[shot] ? shots[shot].name : 'none'})`;
      assert.ok(shot < shots.length, `${where}: more screens than the native run`);
      assert.equal(w.dump, shots[shot].dump, `${where}: the model's dump`);
      assert.equal(firstPixelDifference(w.px, shots[shot].png), null, `${where}: the canvas`);
      assert.deepEqual(w.rows, dumpTextRows(w.dump), `${where}: the text layer`);
      assert.equal(w.focus, 'lpc-stage', `${where}: the lesson keeps the focus`);
      if (w.live.startsWith('New page.')) newPages += 1;
      await press(page, keys[n]);
    }
    assert.equal(shot, shots.length - 1, 'every native screen was seen');
    assert.ok(newPages >= 10, `new pages announced: ${newPages}`);
    // The run ends: no more waits come, and the page tells it.
    await page.waitForFunction(() => window.__lpc.status !== undefined, { timeout: 10000 });
    const status = await page.evaluate(() => window.__lpc.status);
    assert.equal(status, 0);
    assert.equal(await page.evaluate(() => window.__lpc.waits.length), keys.length);
    assert.deepEqual(errors, []);
    await page.close();
  });

  test('a refused key beeps: a square tone of 800 Hz reaches the running audio graph', async () => {
    const { page, errors } = await openPage(browser, server.url);
    // Up to the yes/no exercise, which refuses every key but Y and N with a beep.
    const upTo = keys.findIndex((k) => k.key === 'Y');
    for (let n = 0; n < upTo; ++n) {
      await takeWait(page, n);
      await press(page, keys[n]);
    }
    await takeWait(page, upTo);
    assert.deepEqual(await page.evaluate(() => window.__lpc.audio), [], 'no sound before the refused key');
    await press(page, { key: 'x' });
    await takeWait(page, upTo + 1);
    const audio = await page.evaluate(() => window.__lpc.audio);
    const starts = audio.filter((a) => a.start);
    assert.deepEqual(starts, [{ start: true, state: 'running', hz: 800, type: 'square' }]);
    assert.ok(audio.some((a) => a.from === 'OscillatorNode' && a.to === 'GainNode'));
    assert.ok(audio.some((a) => a.from === 'GainNode' && a.to === 'AudioDestinationNode'));
    assert.deepEqual(errors, []);
    await page.close();
  });

  // axe-core's own checks, run in the page at screens of each kind.
  async function axeViolations(page) {
    await page.addScriptTag({ path: path.join(ROOT, 'node_modules', 'axe-core', 'axe.min.js') });
    return page.evaluate(async () => {
      const r = await window.axe.run(document);
      return r.violations.map((v) => `${v.id}: ${v.help} (${v.nodes.map((n) => n.target.join(' ')).join(', ')})`);
    });
  }

  test('axe-core finds no violation at the sign-in, on a text page and on a graphics page', async () => {
    const { page } = await openPage(browser, server.url);
    await takeWait(page, 0);
    assert.deepEqual(await axeViolations(page), [], 'sign-in');
    const upTo = keys.findIndex((k) => k.key === 'Y');
    for (let n = 0; n < upTo; ++n) {
      const w = await takeWait(page, n);
      if (n === 8) assert.deepEqual(await axeViolations(page), [], `a text page: ${w.rows.slice(0, 1)}`);
      await press(page, keys[n]);
    }
    await takeWait(page, upTo);
    assert.deepEqual(await axeViolations(page), [], 'the yes/no exercise (graphics)');
    await page.close();
  });

  test('works by keyboard alone: the lesson has the focus, Tab stays in it, Shift+Tab leaves, keys follow', async () => {
    const { page } = await openPage(browser, server.url);
    const w0 = await takeWait(page, 0);
    assert.equal(w0.focus, 'lpc-stage');
    assert.match(w0.live, /Your first name/, 'the sign-in is announced');
    const focused = () => page.evaluate(() => document.activeElement && document.activeElement.className);
    // Tab is a key of the lesson: the focus stays, the browser does not move it.
    await press(page, { key: 'Tab' });
    await takeWait(page, 1);
    assert.equal(await focused(), 'lpc-stage');
    // Shift+Tab is the way out; from there Shift+Tab reaches the full-screen button.
    await page.keyboard.down('Shift');
    await page.keyboard.press('Tab');
    await page.keyboard.press('Tab');
    await page.keyboard.up('Shift');
    assert.equal(await focused(), 'lpc-full');
    // On the button Space is the button's, not the lesson's: no key reaches the lesson.
    const before = await page.evaluate(() => window.__lpc.waits.length);
    await page.keyboard.press('a');
    await new Promise((r) => setTimeout(r, 100));
    assert.equal(await page.evaluate(() => window.__lpc.waits.length), before);
    // Tab comes back to the lesson, and keys reach it again.
    await page.keyboard.down('Shift');
    await page.keyboard.up('Shift');
    await page.keyboard.press('Tab');
    const back = await focused();
    if (back !== 'lpc-stage') {
      await page.keyboard.down('Shift');
      await page.keyboard.press('Tab');
      await page.keyboard.up('Shift');
    }
    assert.equal(await focused(), 'lpc-stage');
    await press(page, { key: 'S' });
    const w = await takeWait(page, before);
    assert.match(w.dump, /Your first name +S/);
    // F5 goes to the lesson; a reload asks first (beforeunload).
    const reloadAsks = await page.evaluate(() => {
      const e = new Event('beforeunload', { cancelable: true });
      window.dispatchEvent(e);
      return e.defaultPrevented;
    });
    assert.equal(reloadAsks, true);
    await page.close();
  });

  test('the single-file export plays from disk', async () => {
    const file = exportDemo(true);
    const { page, errors } = await openPage(browser, pathToFileURL(file).href);
    assert.equal(await page.title(), 'Objectives, benefits and features');
    for (let n = 0; n < 8; ++n) {
      const w = await takeWait(page, n);
      assert.equal(w.dump, shots[n].dump, `wait ${n + 1}`);
      assert.equal(firstPixelDifference(w.px, shots[n].png), null, `wait ${n + 1}: the canvas`);
      await press(page, keys[n]);
    }
    assert.deepEqual(errors, []);
    await page.close();
  });

  // A page of our own around LessonPlayer.start, as an LMS bridge would make
  // one: the hooks write down what they are told.
  function hooksPage() {
    fs.writeFileSync(path.join(site, 'hooks.html'), `<!DOCTYPE html>
<html lang="en"><head><meta charset="utf-8"><title>hooks</title><link rel="icon" href="data:,"><link rel="stylesheet" href="player.css"></head>
<body><main><div id="lesson"></div></main>
<script src="lesson-pc.js"></script><script src="player.js"></script>
<script>
window.__hooks = { progress: [], order: [], notices: [] };
const q = new URLSearchParams(location.search);
LessonPlayer.start(document.getElementById('lesson'), {
  lesson: { base: 'lesson/' },
  learner: q.get('learner') ? JSON.parse(q.get('learner')) : undefined,
  resume: q.get('resume'),
  onProgress: (t) => { __hooks.progress.push(t); __hooks.order.push('progress'); },
  onClosing: () => __hooks.order.push('closing'),
  onEnd: () => __hooks.order.push('end'),
  onNotice: (t) => __hooks.notices.push(t),
});
</script></body></html>
`);
    return server.url + 'hooks.html';
  }
  const hooks = (page) => page.evaluate(() => window.__hooks);

  test('the hooks: a progress record at every frame boundary, the closing frame, the end', async () => {
    const { page, errors } = await openPage(browser, hooksPage());
    for (let n = 0; n < keys.length; ++n) {
      await takeWait(page, n);
      await press(page, keys[n]);
    }
    await page.waitForFunction(() => window.__lpc.status !== undefined, { timeout: 10000 });
    const h = await hooks(page);
    assert.ok(h.progress.length >= 10, `progress records: ${h.progress.length}`);
    const frames = h.progress.map((t) => {
      assert.match(t, /^lesson-progress\/1;lesson=Objectives%2c benefits and features;frame=\d+;/i);
      assert.ok(t.length < 4096);
      return Number(/;frame=(\d+)/.exec(t)[1]);
    });
    assert.deepEqual(frames, [...frames].sort((a, b) => a - b), 'the place only moves on');
    assert.match(h.progress[0], /learner_a=Sam/);
    assert.equal(h.order.filter((o) => o === 'closing').length, 1);
    assert.deepEqual(h.order.slice(-1), ['end']);
    assert.ok(h.order.indexOf('closing') < h.order.indexOf('end'));
    assert.deepEqual(h.notices, []);
    assert.deepEqual(errors, []);
    await page.close();
    // Resuming from a record in the middle: no sign-in, the lesson goes on from there.
    const mid = h.progress[Math.floor(h.progress.length / 2)];
    const midFrame = Number(/;frame=(\d+)/.exec(mid)[1]);
    const again = await openPage(browser, hooksPage() + '?resume=' + encodeURIComponent(mid));
    const w = await takeWait(again.page, 0);
    assert.doesNotMatch(w.dump, /Your first name/);
    await press(again.page, { key: ' ' });
    await again.page.waitForFunction(() => window.__hooks.progress.length > 0, { timeout: 10000 });
    const later = await hooks(again.page);
    assert.deepEqual(later.notices, []);
    assert.ok(Number(/;frame=(\d+)/.exec(later.progress[0])[1]) >= midFrame - 1, later.progress[0]);
    await again.page.close();
  });

  test('learner fields given are not asked; a record that does not fit is a notice and a fresh start', async () => {
    const given = await openPage(browser, hooksPage() + '?learner=' + encodeURIComponent(JSON.stringify({ learner_a: 'Kim' })));
    const w = await takeWait(given.page, 0);
    assert.doesNotMatch(w.dump, /Your first name/);
    assert.match(w.dump, /The product you write about/);
    await given.page.close();
    const bad = await openPage(browser, hooksPage() + '?resume=' + encodeURIComponent('lesson-progress/1;lesson=Another lesson;frame=2'));
    const b = await takeWait(bad.page, 0);
    assert.match(b.dump, /Your first name/);
    const h = await hooks(bad.page);
    assert.equal(h.notices.length, 1);
    assert.match(h.notices[0], /^The saved place could not be used \(.+\); the lesson starts from the beginning\.$/);
    assert.match(await bad.page.$eval('.lpc-notice', (e) => e.textContent), /could not be used/);
    await bad.page.close();
  });

  test('on a touch screen: the on-screen keyboard types through the text field, buttons give the other keys', async () => {
    const page = await browser.newPage();
    await page.setViewport({ width: 412, height: 915, isMobile: true, hasTouch: true });
    await page.evaluateOnNewDocument(pageProbe);
    await page.goto(server.url);
    await takeWait(page, 0);
    assert.equal(await page.$eval('.lpc-touch', (e) => getComputedStyle(e).display), 'flex');
    await page.tap('.lpc-stage');
    assert.equal(await page.evaluate(() => document.activeElement.className), 'lpc-type');
    // An on-screen keyboard commits text without naming keys (Input.insertText).
    await page.keyboard.sendCharacter('K');
    await takeWait(page, 1);
    await page.keyboard.sendCharacter('i');
    await takeWait(page, 2);
    await page.tap('.lpc-key[aria-label="Backspace"]');
    await takeWait(page, 3);
    await page.keyboard.sendCharacter('m');
    const w = await takeWait(page, 4);
    assert.match(w.dump, /Your first name +Km/);
    assert.equal(await page.$eval('.lpc-type', (e) => e.value), '');
    await page.tap('.lpc-key[aria-label="Enter"]');
    await takeWait(page, 5);
    assert.equal(await page.evaluate(() => document.activeElement.className), 'lpc-type', 'the keyboard stays open');
    assert.deepEqual(await axeViolations(page), [], 'the touch keys');
    await page.close();
  });

  test('the keys the lesson takes never reach the browser; its own shortcuts do', async () => {
    const { page } = await openPage(browser, server.url);
    await takeWait(page, 0);
    await page.evaluate(() => {
      window.__seen = [];
      window.addEventListener('keydown', (e) => window.__seen.push(e), true);
    });
    const taken = ['F1', 'F5', 'Backspace', 'Tab', 'End', 'PageDown', 'Delete', ' ', 'a'];
    for (const k of taken) await page.keyboard.press(k);
    await page.keyboard.down('Control');
    await page.keyboard.press('c');
    await page.keyboard.up('Control');
    const seen = await page.evaluate(() => window.__seen.map((e) => [e.key, e.defaultPrevented]));
    assert.deepEqual(seen.filter(([k]) => k !== 'Control'), [...taken.map((k) => [k, true]), ['c', false]]);
    await page.close();
  });
});
