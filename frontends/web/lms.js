// The bridge between the lesson player and a learning-management system's
// SCORM run-time. The page starts the lesson through LessonLms.start: with an
// LMS (API_1484_11 for SCORM 2004, API for SCORM 1.2, found up the window's
// parents and opener) the lesson signs in with the LMS's learner name,
// resumes from the suspend data, reports answers as interactions and ends as
// completed or incomplete; without one it is the plain web player.
(function (global) {
  "use strict";

  // How far up a chain of frames the standard's own search goes.
  const kMaxParents = 500;
  // The prefix of a progress record that had to be deflated to fit: "~" never
  // begins a record of the player, so both forms can be told apart on resume.
  const kDeflated = "~z1:";

  function scan(win, name) {
    for (let n = 0; win && n <= kMaxParents; n++) {
      try {
        if (win[name]) return win[name];
      } catch (e) {
        return null;  // a window of another origin: the search ends there
      }
      if (!win.parent || win.parent === win) break;
      win = win.parent;
    }
    return null;
  }

  function find(win, name) {
    let api = scan(win, name);
    if (!api) {
      try {
        if (win.opener) api = scan(win.opener, name);
      } catch (e) {
        api = null;
      }
    }
    return api;
  }

  // The two editions' calls and data model elements behind one set of names.
  const editions = {
    "2004": {
      api: "API_1484_11",
      limit: 64000,
      init: (a) => a.Initialize(""),
      get: (a, k) => a.GetValue(k),
      set: (a, k, v) => a.SetValue(k, v),
      commit: (a) => a.Commit(""),
      finish: (a) => a.Terminate(""),
      error: (a) => a.GetLastError(),
      name: "cmi.learner_name",
      entry: "cmi.entry",
      suspend: "cmi.suspend_data",
      status: "cmi.completion_status",
      exit: "cmi.exit",
      normalExit: "normal",
      sessionTime: "cmi.session_time",
      time: (ms) => {
        const cs = Math.round(ms / 10);
        const h = Math.floor(cs / 360000), m = Math.floor((cs % 360000) / 6000), s = (cs % 6000) / 100;
        return "PT" + h + "H" + m + "M" + s.toFixed(2) + "S";
      },
      interaction: (n, a, when) => {
        const p = "cmi.interactions." + n + ".";
        const yesno = a.module === "yesnoq";
        const form = (x) => (yesno ? (x === "Y" ? "true" : "false") : x);
        const out = [
          [p + "id", interactionId(a)],
          [p + "type", yesno ? "true-false" : "choice"],
          [p + "description", description(a.question)],
          [p + "learner_response", form(a.given)],
        ];
        if (a.expected) {
          out.push([p + "correct_responses.0.pattern", form(a.expected)]);
          out.push([p + "result", a.given === a.expected ? "correct" : "incorrect"]);
        } else {
          out.push([p + "result", "neutral"]);
        }
        out.push([p + "timestamp", when.toISOString().slice(0, 19)]);
        return out;
      },
      count: "cmi.interactions._count",
    },
    "1.2": {
      api: "API",
      limit: 4096,
      init: (a) => a.LMSInitialize(""),
      get: (a, k) => a.LMSGetValue(k),
      set: (a, k, v) => a.LMSSetValue(k, v),
      commit: (a) => a.LMSCommit(""),
      finish: (a) => a.LMSFinish(""),
      error: (a) => a.LMSGetLastError(),
      name: "cmi.core.student_name",
      entry: "cmi.core.entry",
      suspend: "cmi.suspend_data",
      status: "cmi.core.lesson_status",
      exit: "cmi.core.exit",
      normalExit: "",
      sessionTime: "cmi.core.session_time",
      time: (ms) => {
        const cs = Math.round(ms / 10);
        const h = Math.min(9999, Math.floor(cs / 360000)), m = Math.floor((cs % 360000) / 6000), s = (cs % 6000) / 100;
        return String(h).padStart(4, "0") + ":" + String(m).padStart(2, "0") + ":" + s.toFixed(2).padStart(5, "0");
      },
      // SCORM 1.2 has no element for the question's text: the id names the
      // frame and the question in it.
      interaction: (n, a, when) => {
        const p = "cmi.interactions." + n + ".";
        const yesno = a.module === "yesnoq";
        const form = (x) => (yesno ? (x === "Y" ? "t" : "f") : x.toLowerCase());
        const out = [
          [p + "id", interactionId(a)],
          [p + "type", yesno ? "true-false" : "choice"],
        ];
        if (a.expected) out.push([p + "correct_responses.0.pattern", form(a.expected)]);
        out.push([p + "student_response", form(a.given)]);
        out.push([p + "result", !a.expected ? "neutral" : a.given === a.expected ? "correct" : "wrong"]);
        out.push([p + "time", when.toTimeString().slice(0, 8)]);
        return out;
      },
      count: "cmi.interactions._count",
    },
  };

  // "quiz-wide-q2": the frame's label (or its index) and the question in it,
  // in the characters both editions' identifiers allow.
  function interactionId(a) {
    const frame = (a.label || "frame-" + a.frame).replace(/[^A-Za-z0-9_.-]/g, "_");
    return frame + "-q" + (a.number || 1);
  }

  // 2004 takes up to 250 characters, and a leading "{" would read as a
  // language tag.
  function description(text) {
    return String(text || "").replace(/^\{/, "(").slice(0, 250);
  }

  // The letters of the PC's character set beyond ASCII: a name goes on the
  // PC's screen, and the player refuses a character it cannot show.
  const kPcLetters = "ÇüéâäàåçêëèïîìÄÅÉæÆôöòûùÿÖÜáíóúñÑß";
  const kPlayerMax = 36;
  const showable = (c) => (c >= " " && c <= "~") || kPcLetters.includes(c);

  // "Last, First" is the form LMSs give; a name without a comma is taken whole.
  // A letter the PC lacks loses its accent (Ő is O); a name with a letter
  // that has no such form gives nothing, and the sign-in asks for it. The
  // driver then holds the name to its field's length.
  function firstName(full) {
    const s = String(full || "").trim();
    const comma = s.indexOf(",");
    let out = "";
    for (const c of (comma >= 0 ? s.slice(comma + 1) : s).replace(/\s+/g, " ").normalize("NFC")) {
      if (showable(c)) {
        out += c;
        continue;
      }
      const base = Array.from(c.normalize("NFD")).filter(showable).join("");
      if (!base) return "";  // a name that cannot be shown is asked for instead
      out += base;
    }
    return out.trim().slice(0, kPlayerMax);
  }

  function bytesToBase64(bytes) {
    let s = "";
    for (let i = 0; i < bytes.length; i += 0x8000) s += String.fromCharCode.apply(null, bytes.subarray(i, i + 0x8000));
    return btoa(s);
  }

  async function pipe(bytes, stream) {
    const out = new Response(new Blob([bytes]).stream().pipeThrough(stream));
    return new Uint8Array(await out.arrayBuffer());
  }

  // The progress record as suspend data: as it is when it fits, deflated and
  // in base64 behind kDeflated when only that fits, else null.
  async function packRecord(text, limit) {
    if (text.length <= limit) return text;
    if (typeof CompressionStream === "undefined") return null;
    const packed = kDeflated + bytesToBase64(await pipe(new TextEncoder().encode(text), new CompressionStream("deflate-raw")));
    return packed.length <= limit ? packed : null;
  }

  // The record back from suspend data. A deflated form that does not inflate
  // is handed on as it stands: the player then refuses it, says so once and
  // starts afresh, as for any unreadable record.
  async function unpackRecord(text) {
    if (!text.startsWith(kDeflated) || typeof DecompressionStream === "undefined") return text;
    try {
      const bin = atob(text.slice(kDeflated.length));
      const bytes = Uint8Array.from(bin, (c) => c.charCodeAt(0));
      return new TextDecoder("utf-8", { fatal: true }).decode(await pipe(bytes, new DecompressionStream("deflate-raw")));
    } catch (e) {
      return text;
    }
  }

  function findLms(win) {
    for (const key of ["2004", "1.2"]) {
      const api = find(win, editions[key].api);
      if (api) return { edition: key, api: api, e: editions[key] };
    }
    return null;
  }

  // A session with the LMS: every call goes through here, and is kept in
  // `calls` for whoever looks (tests, a support page).
  class Session {
    constructor(lms, notice) {
      this.edition = lms.edition;
      this.api = lms.api;
      this.e = lms.e;
      this.notice = notice;
      this.started = Date.now();
      this.finished = false;
      this.completed = false;
      this.calls = [];
      this.warned = false;
    }
    call(what, fn, ...args) {
      const result = fn(this.api, ...args);
      this.calls.push([what, ...args, result]);
      return result;
    }
    get(key) {
      return String(this.call("get", this.e.get, key) ?? "");
    }
    set(key, value) {
      const ok = this.call("set", this.e.set, key, String(value));
      if (String(ok) !== "true") this.warn("the LMS refused " + key + " (error " + this.call("error", this.e.error) + ")");
      return ok;
    }
    commit() {
      this.call("commit", this.e.commit);
    }
    // One notice per session is enough to tell the learner that the LMS
    // does not keep everything.
    warn(text) {
      if (this.warned) return;
      this.warned = true;
      if (this.notice) this.notice("Progress is not fully saved: " + text);
    }
    begin() {
      const ok = this.call("init", this.e.init);
      if (String(ok) !== "true") return false;
      const status = this.get(this.e.status);
      this.completed = status === "completed";
      if (!this.completed) this.set(this.e.status, "incomplete");
      return true;
    }
    async saved() {
      if (this.get(this.e.entry) !== "resume") return null;
      const data = this.get(this.e.suspend);
      return data ? await unpackRecord(data) : null;
    }
    // A record that fits is stored at once, so that a page closed right after
    // a frame keeps it; one that must be deflated first is stored when that is
    // done, unless a later record came in between.
    progress(text) {
      if (this.finished) return;
      const seq = (this.seq = (this.seq || 0) + 1);
      if (text.length <= this.e.limit) return this.store(text);
      return packRecord(text, this.e.limit).then((packed) => {
        if (this.finished || seq !== this.seq) return;
        if (packed === null) {
          this.warn("the place in the lesson is larger than this LMS keeps (" + this.e.limit + " characters)");
          return;
        }
        this.store(packed);
      });
    }
    store(data) {
      this.set(this.e.suspend, data);
      this.commit();
    }
    answer(a) {
      if (this.finished) return;
      const n = Number(this.get(this.e.count)) || 0;
      for (const [k, v] of this.e.interaction(n, a, new Date())) this.set(k, v);
      this.commit();
    }
    // The closing frame completes the lesson, unless the learner left with Q
    // and it closes a lesson left midway: that learner keeps the place.
    closing(info) {
      if (this.finished || (info && info.seenToEnd === false)) return;
      this.completed = true;
      this.set(this.e.status, "completed");
      this.commit();
    }
    // The one finish: at the lesson's end, or when the page goes away.
    end(lessonOver) {
      if (this.finished) return;
      const done = this.completed && lessonOver;
      if (done) this.set(this.e.suspend, "");
      this.set(this.e.exit, done ? this.e.normalExit : "suspend");
      if (!this.completed) this.set(this.e.status, "incomplete");
      this.set(this.e.sessionTime, this.e.time(Date.now() - this.started));
      this.commit();
      this.finished = true;
      this.call("finish", this.e.finish);
    }
  }

  async function start(container, options, win) {
    win = win || global;
    options = Object.assign({}, options || {});
    const lms = findLms(win);
    if (!lms) return global.LessonPlayer.start(container, options);
    // Until the player runs, a notice goes to the page's own hook; then the
    // player shows it on the page (and calls the hook itself).
    let player = null;
    const session = new Session(lms, (t) => {
      if (player) player.showNotice(t);
      else if (options.onNotice) options.onNotice(t);
    });
    LessonLms.session = session;
    if (!session.begin()) return global.LessonPlayer.start(container, options);

    const name = firstName(session.get(session.e.name));
    if (name) options.learner = Object.assign({ learner_a: name }, options.learner || {});
    const saved = await session.saved();
    if (saved) options.resume = saved;

    const chain = (own, mine) => (...args) => {
      mine(...args);
      if (own) own(...args);
    };
    options.onProgress = chain(options.onProgress, (text) => session.progress(text));
    options.onAnswer = chain(options.onAnswer, (a) => session.answer(a));
    options.onClosing = chain(options.onClosing, (info) => session.closing(info));
    options.onEnd = chain(options.onEnd, () => session.end(true));
    // pagehide, not beforeunload: the player may ask the learner before the
    // page goes, and a learner who stays must stay in the LMS session too.
    win.addEventListener("pagehide", () => session.end(false));
    player = await global.LessonPlayer.start(container, options);
    return player;
  }

  const LessonLms = { start, session: null, firstName, packRecord, unpackRecord };
  global.LessonLms = LessonLms;
})(typeof window !== "undefined" ? window : globalThis);
