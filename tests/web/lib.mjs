// Shared pieces of the web player's browser tests and benchmarks: the export
// and the native shots they compare against, a static server, headless
// Chromium through puppeteer-core, a PNG reader and the key-script notation
// as browser key presses.
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import http from 'node:http';
import os from 'node:os';
import path from 'node:path';
import zlib from 'node:zlib';
import { fileURLToPath } from 'node:url';
import puppeteer from 'puppeteer-core';

export const ROOT = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '..', '..');
export const BUILD = process.env.LPC_BUILD_DIR ? path.resolve(process.env.LPC_BUILD_DIR) : path.join(ROOT, 'build');
export const LESSON = path.join(BUILD, 'bin', 'lesson');
export const DEMO = path.join(ROOT, 'lessons', 'demo');
export const CHROMIUM = process.env.LPC_CHROMIUM || '/usr/bin/chromium';

const temps = [];
export function tempDir(name) {
  const d = fs.mkdtempSync(path.join(os.tmpdir(), `lpc-${name}-`));
  temps.push(d);
  return d;
}
// Removes every folder tempDir made.
export function cleanup() {
  for (const d of temps.splice(0)) fs.rmSync(d, { recursive: true, force: true });
}

// `lesson export --web` of the demo into a new folder (or one file).
export function exportDemo(single = false) {
  const dir = tempDir('web');
  const out = single ? path.join(dir, 'demo.html') : path.join(dir, 'site');
  const args = ['export', '--web', out, '--lesson', DEMO];
  if (single) args.push('--single-file');
  execFileSync(LESSON, args, { stdio: 'pipe' });
  return out;
}

// The native model's screens of the demo at its key waits (`lesson shots`).
export function nativeShots() {
  const out = tempDir('shots');
  execFileSync(LESSON, ['shots', DEMO, '--keys', path.join(DEMO, 'demo-keys.txt'), '--out', out, '--every-key'], { stdio: 'pipe' });
  const names = fs.readdirSync(out).filter((n) => /^shot-\d+\.png$/.test(n)).sort();
  return names.map((n) => {
    const base = n.replace(/\.png$/, '');
    return { name: base, png: readPng(path.join(out, n)), dump: fs.readFileSync(path.join(out, base + '.txt'), 'utf8') };
  });
}

const TYPES = { '.html': 'text/html; charset=utf-8', '.js': 'text/javascript', '.css': 'text/css',
  '.wasm': 'application/wasm', '.json': 'application/json' };

// A plain static server on a free local port, as any web host would serve the export.
export function serve(dir) {
  const server = http.createServer((req, res) => {
    const url = new URL(req.url, 'http://localhost');
    const rel = decodeURIComponent(url.pathname).replace(/^\/+/, '') || 'index.html';
    const file = path.resolve(dir, rel);
    if (!file.startsWith(path.resolve(dir) + path.sep) || !fs.existsSync(file) || !fs.statSync(file).isFile()) {
      res.writeHead(404);
      res.end('not found');
      return;
    }
    res.writeHead(200, { 'Content-Type': TYPES[path.extname(file)] || 'application/octet-stream' });
    fs.createReadStream(file).pipe(res);
  });
  return new Promise((resolve) => server.listen(0, '127.0.0.1', () => {
    resolve({ url: `http://127.0.0.1:${server.address().port}/`, close: () => new Promise((r) => server.close(r)) });
  }));
}

export async function launch() {
  const args = ['--headless', '--disable-gpu', '--disable-quic', '--no-first-run', '--disable-background-networking',
    '--disable-component-update', '--disable-sync', `--user-data-dir=${tempDir('chromium')}`];
  if (process.getuid && process.getuid() === 0) args.push('--no-sandbox');
  return puppeteer.launch({ executablePath: CHROMIUM, headless: true, args, ignoreDefaultArgs: false });
}

// A PNG of the kinds our writers make (8-bit RGB, or a palette of 1, 2, 4 or
// 8 bits; no interlace) as rows of 0xRRGGBB.
export function readPng(file) {
  const b = fs.readFileSync(file);
  let pos = 8, width = 0, height = 0, depth = 0, type = 0;
  let palette = [];
  const idat = [];
  while (pos < b.length) {
    const len = b.readUInt32BE(pos);
    const kind = b.toString('latin1', pos + 4, pos + 8);
    const data = b.subarray(pos + 8, pos + 8 + len);
    if (kind === 'IHDR') {
      width = data.readUInt32BE(0);
      height = data.readUInt32BE(4);
      depth = data[8];
      type = data[9];
      const ok = data[12] === 0 && ((type === 2 && depth === 8) || (type === 3 && [1, 2, 4, 8].includes(depth)));
      if (!ok) throw new Error(`${file}: a PNG of colour type ${type}, depth ${depth} is not read here`);
    } else if (kind === 'PLTE') {
      palette = [];
      for (let i = 0; i + 2 < data.length; i += 3) palette.push((data[i] << 16) | (data[i + 1] << 8) | data[i + 2]);
    } else if (kind === 'IDAT') idat.push(data);
    pos += 12 + len;
  }
  const raw = zlib.inflateSync(Buffer.concat(idat));
  const bpp = type === 2 ? 3 : 1;  // bytes a filter looks back (at least one)
  const stride = type === 2 ? width * 3 : Math.ceil((width * depth) / 8);
  const px = new Uint32Array(width * height);
  let prev = new Uint8Array(stride);
  for (let y = 0; y < height; ++y) {
    const f = raw[y * (stride + 1)];
    const line = new Uint8Array(raw.subarray(y * (stride + 1) + 1, (y + 1) * (stride + 1)));
    for (let i = 0; i < stride; ++i) {
      const a = i >= bpp ? line[i - bpp] : 0, up = prev[i], c = i >= bpp ? prev[i - bpp] : 0;
      let p = 0;
      if (f === 1) p = a;
      else if (f === 2) p = up;
      else if (f === 3) p = (a + up) >> 1;
      else if (f === 4) {
        const pa = Math.abs(up - c), pb = Math.abs(a - c), pc = Math.abs(a + up - 2 * c);
        p = pa <= pb && pa <= pc ? a : pb <= pc ? up : c;
      }
      line[i] = (line[i] + p) & 255;
    }
    for (let x = 0; x < width; ++x) {
      if (type === 2) {
        px[y * width + x] = (line[3 * x] << 16) | (line[3 * x + 1] << 8) | line[3 * x + 2];
      } else {
        const bit = x * depth;
        const index = (line[bit >> 3] >> (8 - depth - (bit & 7))) & ((1 << depth) - 1);
        if (index >= palette.length) throw new Error(`${file}: palette index ${index} out of range`);
        px[y * width + x] = palette[index];
      }
    }
    prev = line;
  }
  return { width, height, px };
}

// The key-script notation (platform/key_script.h) as the key presses a
// learner makes: { key } for page.keyboard.press, or { text } for a character
// that has no key of its own in puppeteer's table.
const NAMED = { Space: ' ', Enter: 'Enter', Tab: 'Tab', Backspace: 'Backspace', Esc: 'Escape',
  Left: 'ArrowLeft', Right: 'ArrowRight', Up: 'ArrowUp', Down: 'ArrowDown', Home: 'Home', End: 'End',
  PgUp: 'PageUp', PgDn: 'PageDown', Ins: 'Insert', Del: 'Delete' };
for (let i = 1; i <= 10; ++i) NAMED['F' + i] = 'F' + i;

export function parseKeyScript(text) {
  const keys = [];
  for (const line of text.split('\n')) {
    if (line.startsWith('#')) continue;
    const chars = Array.from(line.replace(/\r$/, ''));
    for (let i = 0; i < chars.length; ++i) {
      if (chars[i] !== '{') {
        keys.push({ key: chars[i] });
        continue;
      }
      const rest = chars.slice(i + 1).join('');
      if (rest.startsWith('{}')) {
        keys.push({ key: '{' });
        i += 2;
        continue;
      }
      const close = rest.indexOf('}');
      if (close < 0) throw new Error(`key script: "{" without "}" in: ${line}`);
      const name = rest.slice(0, close);
      i += Array.from(name).length + 1;
      if (NAMED[name]) keys.push({ key: NAMED[name] });
      else if (/^code \d+$/.test(name)) keys.push({ key: String.fromCharCode(Number(name.slice(5))) });
      else throw new Error(`key script: {${name}} has no browser key here`);
    }
  }
  return keys;
}

// Sends one key as real input events (CDP Input.dispatchKeyEvent).
export async function press(page, k) {
  const known = k.key.length > 1 || /^[\x20-\x7e]$/.test(k.key);
  if (known) await page.keyboard.press(k.key);
  else await page.keyboard.sendCharacter(k.key);
}
