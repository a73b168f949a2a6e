// The page side of the web player: the canvas, the keys, the beep, the text
// layer and the hooks of LessonPlayer.start. The lesson itself runs in the
// WebAssembly module (lesson-pc.js and .wasm, built from frontends/web/player.cpp).
//
//   LessonPlayer.start(container, options) -> Promise of a player
//     options (all optional):
//       lesson:    { base: "lesson/", files: ["lesson.toml", ...] }   the lesson's files by URL
//                  (without files, base + "files.json" lists them), or
//                  { embedded: { "lesson.toml": "<base64>", ... } }
//       playerBase: where lesson-pc.wasm is ("" : beside the page)
//       learner:   { learner_a: "Sam", ... }   given learner fields: the sign-in asks only the rest
//       resume:    an encoded progress record to continue from
//       onProgress(text), onAnswer(answer), onClosing({ seenToEnd }), onEnd(), onNotice(text)
//     The player has .finished, a promise of the run's status (0: the lesson ended).
//
// The page dispatches a "lessonwait" event (bubbling, detail { waits, dump })
// on the container each time the lesson waits for a key, after the canvas is
// drawn: tests and page scripts read the screen there; and "lessonend"
// (detail { status }) when the run is over.
(function (global) {
  'use strict';

  const FRAME_W = 640, FRAME_H = 200;
  const SAFE_NAME = /^[A-Za-z0-9][A-Za-z0-9._-]*$/;

  // Whole-number scales nearest to 4:3, as the window front end chooses them.
  function layout(width, height) {
    for (let sx = 8; sx >= 1; --sx) {
      const lo = Math.floor(12 * sx / 5), hi = lo + 1;
      const off = (sy) => Math.abs(640 * sx / (200 * sy) - 4 / 3);
      const sy = off(hi) < off(lo) - 1e-9 ? hi : lo;
      if (FRAME_W * sx <= width && FRAME_H * sy <= height) return { w: FRAME_W * sx, h: FRAME_H * sy, whole: true };
    }
    const w = Math.max(1, Math.min(width, Math.floor(height * 4 / 3)));
    return { w, h: Math.floor(w * 3 / 4), whole: false };
  }

  function base64ToBytes(text) {
    const bin = atob(text);
    const out = new Uint8Array(bin.length);
    for (let i = 0; i < bin.length; ++i) out[i] = bin.charCodeAt(i);
    return out;
  }

  // The text part of a screen dump: 25 rows.
  function dumpRows(dump) {
    const lines = dump.split('\n');
    const start = lines.indexOf('text:');
    if (start < 0) return [];
    return lines.slice(start + 1, start + 26);
  }

  function el(tag, attrs, text) {
    const e = document.createElement(tag);
    for (const [k, v] of Object.entries(attrs || {})) e.setAttribute(k, v);
    if (text) e.textContent = text;
    return e;
  }

  class Player {
    constructor(container, options) {
      this.container = container;
      this.options = options;
      this.waits = 0;
      this.wake = null;
      this.timer = 0;
      this.audio = null;
      this.running = false;
      this.announcedRows = null;
      this.rowsShown = null;
      this.build();
    }

    build() {
      const c = this.container;
      c.classList.add('lpc-player');
      this.stage = el('div', {
        class: 'lpc-stage', role: 'application', tabindex: '0',
        'aria-label': 'Lesson screen', 'aria-describedby': 'lpc-help',
      });
      this.canvas = el('canvas', { width: String(FRAME_W), height: String(FRAME_H), 'aria-hidden': 'true' });
      this.stage.appendChild(this.canvas);
      // A desynchronized canvas goes to the screen without the page's own
      // rendering pass: a blink phase then costs a third of the main thread's
      // time (measured: 0.7 % -> 0.3 % of a core with a blinking cursor).
      this.ctx = this.canvas.getContext('2d', { alpha: false, desynchronized: true });
      this.image = this.ctx.createImageData(FRAME_W, FRAME_H);

      const bar = el('div', { class: 'lpc-bar' });
      this.fullButton = el('button', { type: 'button', class: 'lpc-full' }, 'Full screen (F11)');
      this.fullButton.addEventListener('click', () => this.toggleFullscreen());
      const help = el('p', { id: 'lpc-help', class: 'lpc-help' },
        'Keys go to the lesson while it has the focus. The text of the screen follows below. ' +
        'F11 or Alt+Enter: full screen. Shift+Tab leaves the lesson, Tab from the button comes back.');
      bar.append(this.fullButton, help);

      // Touch screens: a text field that brings up the on-screen keyboard,
      // and buttons for the keys such a keyboard lacks (shown only where the
      // pointer is a finger, see player.css).
      this.touch = el('div', { class: 'lpc-touch', role: 'group', 'aria-label': 'Keys for touch screens' });
      this.typeField = el('input', {
        class: 'lpc-type', type: 'text', 'aria-label': 'Type to the lesson', autocomplete: 'off',
        autocapitalize: 'off', autocorrect: 'off', spellcheck: 'false', enterkeyhint: 'send',
      });
      this.typeField.addEventListener('input', (e) => this.typed(e));
      this.touch.appendChild(this.typeField);
      // A tap on the screen opens the on-screen keyboard.
      this.stage.addEventListener('click', () => {
        if (global.matchMedia && global.matchMedia('(pointer: coarse)').matches) this.typeField.focus();
      });
      for (const [label, key, name] of [['Space', ' ', 'Space'], ['Enter', 'Enter', 'Enter'],
        ['⌫', 'Backspace', 'Backspace'], ['Esc', 'Escape', 'Esc'], ['Tab', 'Tab', 'Tab'], ['F1', 'F1', 'F1'],
        ['F2', 'F2', 'F2'], ['←', 'ArrowLeft', 'Left'], ['→', 'ArrowRight', 'Right'], ['↑', 'ArrowUp', 'Up'],
        ['↓', 'ArrowDown', 'Down']]) {
        const b = el('button', { type: 'button', class: 'lpc-key', 'aria-label': name }, label);
        // The press must not take the focus from the text field (the
        // on-screen keyboard would close).
        b.addEventListener('pointerdown', (e) => e.preventDefault());
        b.addEventListener('click', () => this.sendKey(key));
        this.touch.appendChild(b);
      }

      this.notice = el('p', { class: 'lpc-notice', role: 'alert' });
      this.textLayer = el('section', { class: 'lpc-text', 'aria-label': 'Screen text' });
      this.textRows = el('div', { class: 'lpc-rows' });
      this.textLayer.append(el('h2', { class: 'lpc-text-title' }, 'Screen text'), this.textRows);
      this.live = el('div', { class: 'lpc-live', 'aria-live': 'polite', 'aria-atomic': 'true' });
      c.append(this.stage, this.touch, bar, this.notice, this.textLayer, this.live);

      this.fit = () => this.resize();
      global.addEventListener('resize', this.fit);
      document.addEventListener('fullscreenchange', this.fit);
      this.onKeyDown = (e) => this.keyDown(e);
      document.addEventListener('keydown', this.onKeyDown, true);
      this.onBeforeUnload = (e) => {
        if (!this.running) return undefined;
        e.preventDefault();
        e.returnValue = '';
        return '';
      };
      global.addEventListener('beforeunload', this.onBeforeUnload);
      this.resize();
    }

    resize() {
      const full = document.fullscreenElement === this.container;
      const width = full ? global.innerWidth : this.container.clientWidth || global.innerWidth;
      const height = full ? global.innerHeight : Math.max(200, global.innerHeight - 96);
      const l = layout(width, height);
      this.canvas.style.width = l.w + 'px';
      this.canvas.style.height = l.h + 'px';
      this.stage.style.height = (full ? height : l.h) + 'px';
    }

    toggleFullscreen() {
      if (document.fullscreenElement) document.exitFullscreen().catch(() => {});
      else if (this.container.requestFullscreen) this.container.requestFullscreen().catch(() => {});
    }

    keyDown(e) {
      const t = e.target;
      // A control of the page (the full-screen button, a link) keeps its keys.
      if (t && t !== this.stage && t !== this.typeField && t.closest &&
          t.closest('button, a, input, select, textarea')) return;
      if (e.key === 'F11' || (e.key === 'Enter' && e.altKey)) {
        e.preventDefault();
        this.toggleFullscreen();
        return;
      }
      if (e.isComposing) return;
      if (this.sendKey(e.key, e)) {
        e.preventDefault();
        e.stopPropagation();
      }
    }

    // What the on-screen keyboard typed into the text field (its key events
    // name no key): each character, a rub-out, a line end.
    typed(e) {
      const f = this.typeField;
      if (e.inputType === 'deleteContentBackward') this.sendKey('Backspace');
      else if (e.inputType === 'insertLineBreak') this.sendKey('Enter');
      else if (e.data) for (const ch of e.data) this.sendKey(ch);
      f.value = '';
    }

    // One key to the lesson; true when the lesson takes it.
    sendKey(key, e) {
      if (!this.module) return false;
      // The audio context takes tens of milliseconds to make: it comes after
      // the key's picture, or at the first beep (the key made the gesture).
      this.gesture = true;
      if (!this.audio) setTimeout(() => this.startAudio(), 0);
      // Called directly, not through ccall: ccall would take the run's own
      // pending promise while the lesson sleeps in a wait.
      const m = this.module;
      const size = m.lengthBytesUTF8(key) + 1;
      const ptr = m._malloc(size);
      m.stringToUTF8(key, ptr, size);
      const mod = (name) => (e && e[name] ? 1 : 0);
      const taken = m._lpc_key(ptr, mod('shiftKey'), mod('ctrlKey'), mod('altKey'), mod('metaKey'));
      m._free(ptr);
      if (!taken) return false;
      this.keyTime = e ? e.timeStamp : performance.now();
      if (this.wake) this.wake();
      return true;
    }

    // Browsers start sound only after a gesture: the first key makes the context.
    startAudio() {
      const AC = global.AudioContext || global.webkitAudioContext;
      if (!AC) return;
      if (!this.audio) this.audio = new AC();
      if (this.audio.state === 'suspended') this.audio.resume().catch(() => {});
    }

    // The PC speaker's beep: a square wave of 800 Hz for 150 ms.
    beep() {
      if (this.gesture) this.startAudio();
      const a = this.audio;
      if (!a) return;
      const osc = a.createOscillator();
      const gain = a.createGain();
      osc.type = 'square';
      osc.frequency.value = 800;
      gain.gain.value = 0.08;
      osc.connect(gain);
      gain.connect(a.destination);
      const t = a.currentTime;
      osc.start(t);
      osc.stop(t + 0.15);
    }

    // Until a key or ms milliseconds (-1: a key only).
    sleep(ms) {
      return new Promise((resolve) => {
        const done = () => {
          clearTimeout(this.timer);
          this.wake = null;
          resolve(0);
        };
        this.wake = done;
        if (ms >= 0) this.timer = setTimeout(done, ms);
      });
    }

    // The picture, of which only the rectangle x, y, w, h changed (w 0: none).
    present(rgba, x, y, w, h, dump, waiting) {
      if (w > 0) {
        const row = FRAME_W * 4;
        this.image.data.set(rgba.subarray(y * row, (y + h) * row), y * row);
        this.ctx.putImageData(this.image, 0, 0, x, y, w, h);
      }
      if (dump !== null) this.showText(dumpRows(dump), waiting);
      // User Timing entries for the benchmarks (and any page that asks):
      // the first key wait, and each key press to the canvas it changed.
      if (this.keyTime !== undefined) {
        performance.measure('lesson-key-to-canvas', { start: this.keyTime, end: performance.now() });
        this.keyTime = undefined;
      }
      if (waiting) {
        this.waits += 1;
        if (this.waits === 1) performance.mark('lesson-first-wait');
        this.container.dispatchEvent(new CustomEvent('lessonwait', {
          bubbles: true, detail: { waits: this.waits, dump },
        }));
      }
    }

    // The text layer holds the visible rows that are not blank, in reading
    // order; the live region announces a new page whole and, on the same
    // page, the rows that changed (a prompt, feedback), but not the echo of
    // the learner's own typing.
    showText(rows, waiting) {
      const shown = rows.map((r) => r.replace(/\s+$/, ''));
      if (!this.rowsShown || shown.join('\n') !== this.rowsShown.join('\n')) {
        this.rowsShown = shown;
        const frag = document.createDocumentFragment();
        shown.forEach((r, i) => {
          if (r.trim() !== '') frag.appendChild(el('p', { 'data-row': String(i + 1) }, r));
        });
        this.textRows.replaceChildren(frag);
      }
      if (!waiting) return;
      const before = this.announcedRows;
      this.announcedRows = shown;
      const nonBlank = shown.filter((r) => r.trim() !== '');
      if (!before) {
        this.announce(nonBlank.join('\n'));
        return;
      }
      const changed = [];
      shown.forEach((r, i) => { if (r !== before[i]) changed.push(i); });
      if (changed.length === 0) return;
      const rowsUsed = shown.reduce((n, r, i) => n + ((r.trim() !== '' || before[i].trim() !== '') ? 1 : 0), 0);
      if (changed.length * 2 > rowsUsed) {
        this.announce('New page.\n' + nonBlank.join('\n'));
        return;
      }
      if (changed.length === 1) {
        const a = before[changed[0]], b = shown[changed[0]];
        if (a.startsWith(b) || b.startsWith(a)) return;  // typing or rubbing out
      }
      const text = changed.map((i) => shown[i].trim()).filter((r) => r !== '').join('\n');
      if (text) this.announce(text);
    }

    announce(text) {
      this.live.textContent = text;
    }

    event(name, detail) {
      const o = this.options;
      if (name === 'title') {
        if (detail) {
          document.title = detail;
          this.stage.setAttribute('aria-label', 'Lesson screen: ' + detail);
        }
      } else if (name === 'closing') {
        // seenToEnd is false when the learner left with Q and the closing frame follows.
        if (o.onClosing) o.onClosing({ seenToEnd: detail === 'seen' });
      } else if (name === 'end') {
        if (o.onEnd) o.onEnd();
      } else if (name === 'fault' || name === 'notice') {
        this.showNotice(detail);
      } else if (name === 'progress') {
        if (o.onProgress) o.onProgress(detail);
      } else if (name === 'answer') {
        if (o.onAnswer) o.onAnswer(JSON.parse(detail));
      }
    }

    showNotice(text) {
      this.notice.textContent = text;
      if (this.options.onNotice) this.options.onNotice(text);
    }

    async loadFiles() {
      const source = this.options.lesson || {};
      const files = {};
      const embedded = source.embedded || (global.LessonPcEmbedded && global.LessonPcEmbedded.files);
      if (embedded) {
        for (const [name, b64] of Object.entries(embedded)) files[name] = base64ToBytes(b64);
        return files;
      }
      const base = source.base === undefined ? 'lesson/' : source.base;
      let names = source.files;
      if (!names) {
        const r = await fetch(base + 'files.json');
        if (!r.ok) throw new Error(base + 'files.json: ' + r.status + ' ' + r.statusText);
        names = await r.json();
      }
      await Promise.all(names.map(async (name) => {
        const r = await fetch(base + encodeURIComponent(name));
        if (!r.ok) throw new Error(base + name + ': ' + r.status + ' ' + r.statusText);
        files[name] = new Uint8Array(await r.arrayBuffer());
      }));
      return files;
    }

    async start() {
      const o = this.options;
      const moduleArgs = {
        lpc: this,
        locateFile: (p) => (o.playerBase || '') + p,
        print: () => {},
        printErr: (t) => console.warn(t),
      };
      const wasm = o.wasmBinary || (global.LessonPcEmbedded && global.LessonPcEmbedded.wasm);
      if (wasm) moduleArgs.wasmBinary = typeof wasm === 'string' ? base64ToBytes(wasm) : wasm;
      const [module, files] = await Promise.all([global.createLessonPc(moduleArgs), this.loadFiles()]);
      this.module = module;
      module.FS.mkdir('/lesson');
      for (const [name, bytes] of Object.entries(files)) {
        if (!SAFE_NAME.test(name)) throw new Error('lesson file name not allowed: ' + name);
        module.FS.writeFile('/lesson/' + name, bytes);
      }
      const runOptions = { learner: o.learner || {} };
      if (o.resume) runOptions.resume = o.resume;
      this.stage.focus({ preventScroll: true });
      this.running = true;
      this.finished = module.ccall('lpc_run', 'number', ['string', 'string'],
        ['/lesson', JSON.stringify(runOptions)], { async: true }).then((status) => {
        this.running = false;
        this.container.dispatchEvent(new CustomEvent('lessonend', { bubbles: true, detail: { status } }));
        return status;
      });
      return this;
    }
  }

  global.LessonPlayer = {
    start(container, options) {
      const p = new Player(container, options || {});
      return p.start().catch((e) => {
        p.showNotice('The lesson could not start: ' + (e && e.message ? e.message : e));
        throw e;
      });
    },
    layout,
  };
})(window);
