// Benchmarks of the web player in headless Chromium, through the DevTools
// protocol; they print figures and assert nothing (the goals stand beside
// them):
//   load to the sign-in screen (local server)   goal <= 300 ms
//   key to canvas                              goal <= 16 ms (one animation frame)
//   page CPU at a key wait, over 10 s           goal <= 1 % of a core
//   player + demo, gzipped                     goal <= 600 KB
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import zlib from 'node:zlib';
import { DEMO, cleanup, exportDemo, launch, parseKeyScript, press, serve } from './lib.mjs';

const median = (a) => [...a].sort((x, y) => x - y)[Math.floor(a.length / 2)];
const pct = (a, p) => [...a].sort((x, y) => x - y)[Math.min(a.length - 1, Math.floor(a.length * p))];
const fmt = (v) => v.toFixed(1);

function gzipSize(file) {
  return zlib.gzipSync(fs.readFileSync(file), { level: 9 }).length;
}
function folderFiles(dir) {
  return fs.readdirSync(dir, { withFileTypes: true }).flatMap((e) =>
    (e.isDirectory() ? folderFiles(path.join(dir, e.name)) : [path.join(dir, e.name)]));
}

async function waitCount(page) {
  return page.evaluate(() => performance.getEntriesByName('lesson-first-wait').length);
}

async function main() {
  const site = exportDemo();
  const single = exportDemo(true);
  const server = await serve(site);
  const browser = await launch();
  const rows = [];
  try {
    // Load: a fresh page with the cache off each time, so the wasm is fetched and compiled again.
    const loads = [];
    for (let i = 0; i < 7; ++i) {
      const page = await browser.newPage();
      await page.setCacheEnabled(false);
      await page.goto(server.url);
      await page.waitForFunction(() => performance.getEntriesByName('lesson-first-wait').length > 0);
      loads.push(await page.evaluate(() => performance.getEntriesByName('lesson-first-wait')[0].startTime));
      await page.close();
    }
    rows.push(['load to the sign-in screen', `median ${fmt(median(loads))} ms, worst ${fmt(Math.max(...loads))} ms (7 loads)`, '<= 300 ms']);

    // Key to canvas: the whole demo played; each key from its event's time
    // stamp to the canvas written, and to the animation frame that shows it.
    const page = await browser.newPage();
    await page.evaluateOnNewDocument(() => {
      window.__frames = [];
      document.addEventListener('lessonwait', () => {
        const t = performance.now();
        requestAnimationFrame(() => window.__frames.push(performance.now() - t));
      });
    });
    await page.goto(server.url);
    await page.waitForFunction(() => performance.getEntriesByName('lesson-first-wait').length > 0);
    const keys = parseKeyScript(fs.readFileSync(path.join(DEMO, 'demo-keys.txt'), 'utf8'));
    const cdp = await page.createCDPSession();
    await cdp.send('Performance.enable');
    // Each key goes in when the lesson waits for it, as a learner's would.
    const waits = () => page.evaluate(() => window.__frames.length);
    for (let n = 0; n < keys.length; ++n) {
      const before = await waits();
      await press(page, keys[n]);
      if (n + 1 < keys.length) await page.waitForFunction((b) => window.__frames.length > b, {}, before);
      // The CPU figure is taken at the sign-in's first field (a blinking
      // cursor: the busiest wait) and at the graphics exercise (no blink).
      if (n === 0 || keys[n + 1] && keys[n + 1].key === 'Y' && keys[n].key === ' ' && !rows.some((r) => r[0].includes('graphics'))) {
        const label = n === 0 ? 'page CPU at a key wait, blinking cursor' : 'page CPU at a key wait, graphics screen';
        await new Promise((r) => setTimeout(r, 300));
        const m0 = await cdp.send('Performance.getMetrics');
        const p0 = await browser.target().createCDPSession().then((s) => s.send('SystemInfo.getProcessInfo'));
        const t0 = Date.now();
        await new Promise((r) => setTimeout(r, 10000));
        const m1 = await cdp.send('Performance.getMetrics');
        const p1 = await browser.target().createCDPSession().then((s) => s.send('SystemInfo.getProcessInfo'));
        const secs = (Date.now() - t0) / 1000;
        const metric = (m, name) => m.metrics.find((x) => x.name === name).value;
        const task = (metric(m1, 'TaskDuration') - metric(m0, 'TaskDuration')) / secs * 100;
        const cpu = (p) => Object.fromEntries(p.processInfo.map((x) => [x.type + ' ' + x.id, x.cpuTime]));
        const c0 = cpu(p0), c1 = cpu(p1);
        const used = (match) => Object.keys(c1).filter(match).reduce((s, k) => s + (c1[k] - (c0[k] || 0)), 0) / secs * 100;
        const renderers = used((k) => k.startsWith('renderer'));
        const all = used(() => true);
        rows.push([label, `${task.toFixed(2)} % page main thread, ${renderers.toFixed(2)} % renderer processes, ` +
          `${all.toFixed(2)} % all of Chromium`, '<= 1 %']);
      }
    }
    const lat = await page.evaluate(() => performance.getEntriesByName('lesson-key-to-canvas').map((e) => e.duration));
    const frames = await page.evaluate(() => window.__frames);
    rows.push(['key to canvas written', `median ${fmt(median(lat))} ms, 95th ${fmt(pct(lat, 0.95))} ms, worst ${fmt(Math.max(...lat))} ms (${lat.length} keys)`, '<= 16 ms']);
    rows.push(['canvas written to its animation frame', `median ${fmt(median(frames))} ms, worst ${fmt(Math.max(...frames))} ms`, '']);
    await page.close();
  } finally {
    await browser.close();
    await server.close();
  }
  const files = folderFiles(site);
  const raw = files.reduce((s, f) => s + fs.statSync(f).size, 0);
  const gz = files.reduce((s, f) => s + gzipSize(f), 0);
  const wasm = gzipSize(path.join(site, 'lesson-pc.wasm'));
  rows.push(['player + demo, gzipped (folder)', `${(gz / 1024).toFixed(0)} KB (${(raw / 1024).toFixed(0)} KB raw; wasm ${(wasm / 1024).toFixed(0)} KB gzipped)`, '<= 600 KB']);
  rows.push(['single file, gzipped', `${(gzipSize(single) / 1024).toFixed(0)} KB (${(fs.statSync(single).size / 1024).toFixed(0)} KB raw)`, '<= 600 KB']);
  cleanup();
  console.log(`web player benchmarks (headless Chromium, local server; load average ${os.loadavg().map((v) => v.toFixed(1)).join(' ')} on ${os.cpus().length} cores)`);
  const w = Math.max(...rows.map((r) => r[0].length));
  for (const [name, value, goal] of rows) console.log(`  ${name.padEnd(w)}  ${value}${goal ? `   [goal ${goal}]` : ''}`);
}

main().catch((e) => {
  console.error(e);
  process.exit(1);
});
