// SCORM packages in headless Chromium, with scorm-again's run-time as the LMS:
// the test page (lms.html) provides the API and opens the package's launch
// page in a frame, as an LMS does. Both editions: a full play, a play left
// halfway and resumed, a damaged suspend data; for SCORM 1.2 a progress
// record larger than its 4,096 characters; the manifests against the
// structure of their schemas.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import zlib from 'node:zlib';
import { after, before, describe, test } from 'node:test';
import { fileURLToPath } from 'node:url';
import { DEMO, LESSON, ROOT, cleanup, launch, parseKeyScript, press, serve, tempDir } from '../web/lib.mjs';

const HERE = path.dirname(fileURLToPath(import.meta.url));
const EDITIONS = ['1.2', '2004'];

// The entries of a zip, read through its central directory.
function unzip(file) {
  const z = fs.readFileSync(file);
  const end = z.lastIndexOf(Buffer.from([0x50, 0x4b, 0x05, 0x06]));
  assert.ok(end >= 0, `${file}: no end of central directory`);
  const count = z.readUInt16LE(end + 10);
  let at = z.readUInt32LE(end + 16);
  const files = new Map();
  for (let i = 0; i < count; ++i) {
    assert.equal(z.readUInt32LE(at), 0x02014b50, `${file}: central directory entry ${i}`);
    const method = z.readUInt16LE(at + 10), packed = z.readUInt32LE(at + 20), size = z.readUInt32LE(at + 24);
    const nameLen = z.readUInt16LE(at + 28), local = z.readUInt32LE(at + 42);
    const name = z.toString('utf8', at + 46, at + 46 + nameLen);
    const dataAt = local + 30 + z.readUInt16LE(local + 26) + z.readUInt16LE(local + 28);
    const raw = z.subarray(dataAt, dataAt + packed);
    const data = method === 8 ? zlib.inflateRawSync(raw) : Buffer.from(raw);
    assert.equal(data.length, size, `${file}: ${name} size`);
    files.set(name, data);
    at += 46 + nameLen + z.readUInt16LE(at + 30) + z.readUInt16LE(at + 32);
  }
  return files;
}

function exportScorm(edition, lessonDir, zipFile) {
  execFileSync(LESSON, ['export', '--scorm', zipFile, '--lesson', lessonDir, '--edition', edition], { stdio: 'pipe' });
  return unzip(zipFile);
}

function writeTree(dir, files) {
  for (const [name, data] of files) {
    fs.mkdirSync(path.dirname(path.join(dir, name)), { recursive: true });
    fs.writeFileSync(path.join(dir, name), data);
  }
}

// The demo lesson with a title long enough that its progress record no
// longer fits SCORM 1.2's suspend data as it stands.
function longTitleLesson(title) {
  const dir = tempDir('long-title');
  fs.cpSync(DEMO, dir, { recursive: true });
  const toml = path.join(dir, 'lesson.toml');
  fs.writeFileSync(toml, fs.readFileSync(toml, 'utf8').replace(/^title = ".*"$/m, `title = "${title}"`));
  return dir;
}
const kLongTitle = 'Übungen für Bürokräfte: Ziele, Nutzen und Merkmale eines Produkts. '.repeat(50).trim();
// Letters in no order at all: deflating cannot bring its record under 4,096.
function noiseTitle() {
  let seed = 1, t = '';
  for (let i = 0; i < 7000; ++i) {
    seed = (seed * 1103515245 + 12345) % 2147483648;
    t += 'ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789'[seed % 62];
  }
  return t;
}

// In every document of the page: the top page keeps the screens that the
// package's player shows at its key waits and the notices it shows.
function probe() {
  if (window === window.top) {
    window.__sco = { waits: [], notices: [] };
    return;
  }
  document.addEventListener('lessonwait', (e) => window.top.__sco.waits.push(e.detail.dump));
  new MutationObserver((records) => {
    for (const r of records) {
      const t = r.target;
      if (t.classList && t.classList.contains('lpc-notice') && t.textContent) window.top.__sco.notices.push(t.textContent);
    }
  }).observe(document, { subtree: true, childList: true, characterData: true });
}

const demoKeys = () => parseKeyScript(fs.readFileSync(path.join(DEMO, 'demo-keys.txt'), 'utf8'));
// The keys of the whole sign-in, up to the first frame.
const signInKeys = () => {
  const script = fs.readFileSync(path.join(DEMO, 'demo-keys.txt'), 'utf8');
  return parseKeyScript(script.slice(0, script.indexOf('# persona2 and the title page')));
};
// The LMS gives the first name: the sign-in starts at the second question.
const keysWithoutName = () => demoKeys().slice('Sam'.length + 1);

// Keys from key number `from` (0-based) up to `to`, each at its key wait.
async function play(session, keys, waitBase = 0) {
  for (let n = 0; n < keys.length; ++n) {
    await session.wait(waitBase + n);
    await press(session.page, keys[n]);
  }
}

describe('SCORM packages under scorm-again in Chromium', () => {
  let browser, server, root, packages = {};
  const errors = [];
  const dialogs = [];

  before(async () => {
    root = tempDir('scorm');
    fs.copyFileSync(path.join(HERE, 'lms.html'), path.join(root, 'lms.html'));
    fs.copyFileSync(path.join(ROOT, 'node_modules', 'scorm-again', 'dist', 'scorm-again.js'), path.join(root, 'scorm-again.js'));
    for (const ed of EDITIONS) {
      packages[ed] = exportScorm(ed, DEMO, path.join(root, `demo-${ed}.zip`));
      writeTree(path.join(root, `pkg-${ed}`), packages[ed]);
    }
    writeTree(path.join(root, 'pkg-long'), exportScorm('1.2', longTitleLesson(kLongTitle), path.join(root, 'long.zip')));
    writeTree(path.join(root, 'pkg-noise'), exportScorm('1.2', longTitleLesson(noiseTitle()), path.join(root, 'noise.zip')));
    server = await serve(root);
    browser = await launch();
  });
  after(async () => {
    if (browser) await browser.close();
    if (server) await server.close();
    cleanup();
  });

  // A browser page as the LMS: each session launches the package once.
  async function lmsPage() {
    const page = await browser.newPage();
    page.on('pageerror', (e) => errors.push(e.message));
    page.on('console', (m) => { if (m.type() === 'error') errors.push(m.text()); });
    // The player asks before the page goes while the lesson runs; the learner says yes.
    page.on('dialog', (d) => { dialogs.push(d.type()); d.accept(); });
    page.on('response', (r) => { if (r.status() >= 400) errors.push(`${r.status()} ${r.url()}`); });
    await page.setViewport({ width: 1200, height: 1000 });
    await page.evaluateOnNewDocument(probe);
    await page.goto(server.url + 'lms.html');
    return page;
  }

  async function session(page, edition, pkg, kept) {
    await page.evaluate(() => { window.__sco.waits.length = 0; window.__sco.notices.length = 0; });
    await page.evaluate((e, u, k) => window.launch(e, u, k), edition, `${pkg}/index.html`, kept || null);
    const s = {
      page,
      async wait(n) {
        await page.waitForFunction((k) => window.__sco.waits.length > k, { timeout: 15000 }, n);
        if (n === 0) {
          const frame = page.frames().find((f) => f.url().includes(`/${pkg}/`));
          await frame.focus('.lpc-stage');
        }
        return page.evaluate((k) => window.__sco.waits[k], n);
      },
      calls: () => page.evaluate(() => window.lms.calls),
      held: () => page.evaluate(() => window.held()),
      notices: () => page.evaluate(() => window.__sco.notices),
      waits: () => page.evaluate(() => window.__sco.waits),
      finished: (name) => page.waitForFunction((f) => window.lms.calls.some((c) => c.name === f), { timeout: 15000 }, name),
    };
    return s;
  }

  const FINISH = { '1.2': 'LMSFinish', 2004: 'Terminate' };
  const INIT = { '1.2': 'LMSInitialize', 2004: 'Initialize' };
  const SET = { '1.2': 'LMSSetValue', 2004: 'SetValue' };
  const SUSPEND = 'cmi.suspend_data';
  const sets = (calls, ed, key) => calls.filter((c) => c.name === SET[ed] && c.args[0] === key).map((c) => c.args[1]);

  // Every call succeeded; one initialise first and one finish last.
  function checkCalls(calls, ed) {
    assert.equal(calls[0].name, INIT[ed]);
    assert.equal(calls.filter((c) => c.name === INIT[ed]).length, 1);
    assert.equal(calls.filter((c) => c.name === FINISH[ed]).length, 1, 'finish is called once');
    assert.equal(calls.at(-1).name, FINISH[ed]);
    for (const c of calls) assert.equal(c.error, '0', `${c.name}(${c.args.join(', ')}) left error ${c.error}`);
  }

  // The learner fields of a progress record (its text form, driver/progress.h).
  function learnerFields(record) {
    return Object.fromEntries(record.split(';').filter((f) => f.startsWith('learner_')).map((f) => f.split('=')));
  }
  const frameOf = (record) => Number(/;frame=(\d+)/.exec(record)[1]);

  const WANT_12 = [
    ['kinds-q1', 'true-false', 't', 't', 'correct'], ['kinds-q2', 'true-false', 't', 't', 'correct'],
    ['kinds-q3', 'true-false', 'f', 't', 'wrong'], ['kinds-q4', 'true-false', 't', 't', 'correct'],
    ['kinds-q5', 'true-false', 't', 't', 'correct'], ['kinds-q6', 'true-false', 't', 't', 'correct'],
    ['quiz-wide-q1', 'choice', 'b', 'b', 'correct'], ['quiz-wide-q2', 'choice', 'a', 'c', 'wrong'],
    ['quiz-wide-q3', 'choice', 'a', 'a', 'correct'], ['quiz-narrow-q1', 'choice', 'c', 'c', 'correct'],
    ['quiz-narrow-q2', 'choice', 'a', 'a', 'correct'],
  ];

  for (const ed of EDITIONS) {
    test(`SCORM ${ed}: a full play is completed, with the LMS's name and every answer as an interaction`, async () => {
      const page = await lmsPage();
      const name = ed === '1.2' ? { core: { student_name: 'Doe, Sam' } } : { learner_name: 'Doe, Sam' };
      const s = await session(page, ed, `pkg-${ed}`, name);
      const keys = keysWithoutName();
      const first = await s.wait(0);
      assert.doesNotMatch(first, /Your first name/, 'the sign-in does not ask for the name the LMS gave');
      assert.match(first, /The product you write about/);
      await play(s, keys);
      await s.finished(FINISH[ed]);
      const calls = await s.calls();
      checkCalls(calls, ed);
      const waits = await s.waits();
      assert.ok(waits.some((w) => w.includes('Well done, Sam!')), 'the closing frame greets the learner by the LMS name');
      const held = await s.held();
      const records = sets(calls, ed, SUSPEND);
      assert.ok(records.length >= 12, `a record at every frame boundary: ${records.length}`);
      for (const r of records.slice(0, -1)) assert.match(r, /^lesson-progress\/1;/);
      const sizes = records.map((r) => r.length);
      console.log(`# SCORM ${ed} demo: ${records.length} records, ${Math.min(...sizes.slice(0, -1))}-${Math.max(...sizes)} characters`);
      assert.equal(records.at(-1), '', 'the finished lesson leaves no place to resume');
      // The LMS closes the lesson's frame afterwards: no second finish.
      await page.evaluate(() => window.leave());
      assert.equal((await s.calls()).filter((c) => c.name === FINISH[ed]).length, 1);
      const commits = calls.filter((c) => c.name === (ed === '1.2' ? 'LMSCommit' : 'Commit')).length;
      assert.ok(commits >= records.length, `a commit after each record: ${commits}`);
      if (ed === '1.2') {
        assert.equal(held.core.lesson_status, 'completed');
        assert.equal(held.core.exit, '');
        assert.match(held.core.session_time, /^\d{2,4}:\d\d:\d\d(\.\d\d?)?$/);
        const got = Object.values(held.interactions).map((i) => [i.id, i.type, i.student_response,
          i.correct_responses[0] && i.correct_responses[0].pattern, i.result]);
        assert.deepEqual(got, WANT_12);
      } else {
        assert.equal(held.completion_status, 'completed');
        assert.equal(held.exit, 'normal');
        assert.match(held.session_time, /^PT\d+H\d+M\d+(\.\d+)?S$/);
        const got = Object.values(held.interactions).map((i) => [i.id, i.type, i.learner_response,
          i.correct_responses[0] && i.correct_responses[0].pattern, i.result]);
        const form = (x) => (x === 't' ? 'true' : x === 'f' ? 'false' : x.toUpperCase());
        assert.deepEqual(got, WANT_12.map(([id, type, given, want, result]) =>
          [id, type, form(given), form(want), result === 'wrong' ? 'incorrect' : result]));
        assert.equal(held.interactions[0].description, 'Saves an hour every day');
        assert.match(held.interactions[6].description, /^Question 1 of 3 Which of these is an OBJECTIVE\? A The case/);
      }
      assert.deepEqual(errors, []);
      await page.close();
    });

    test(`SCORM ${ed}: a play left halfway is incomplete, and comes back at the same frame with the same learner data`, async () => {
      const page = await lmsPage();
      const s1 = await session(page, ed, `pkg-${ed}`);
      const keys = demoKeys();
      // Up to the pause after the windowed page: the next frame is the two panels.
      const script = fs.readFileSync(path.join(DEMO, 'demo-keys.txt'), 'utf8');
      const stop = parseKeyScript(script.slice(0, script.indexOf('# The two panels'))).length;
      await play(s1, keys.slice(0, stop));
      const lastSeen = await s1.wait(stop);
      const waits1 = await s1.waits();
      // The page asks before it goes (beforeunload); a learner who stays is
      // still in the LMS session.
      const frame = page.frames().find((f) => f.url().includes(`/pkg-${ed}/`));
      assert.equal(await frame.evaluate(() => {
        const e = new Event('beforeunload', { cancelable: true });
        window.dispatchEvent(e);
        return e.defaultPrevented;
      }), true);
      assert.equal((await s1.calls()).filter((c) => c.name === FINISH[ed]).length, 0, 'no finish while the learner stays');
      await page.evaluate(() => window.leave());
      await s1.finished(FINISH[ed]);
      const calls1 = await s1.calls();
      checkCalls(calls1, ed);
      const held1 = await s1.held();
      const record = sets(calls1, ed, SUSPEND).at(-1);
      if (ed === '1.2') {
        assert.equal(held1.core.lesson_status, 'incomplete');
        assert.equal(held1.core.exit, 'suspend');
        assert.match(held1.core.session_time, /^\d{2,4}:\d\d:\d\d(\.\d\d?)?$/);
        assert.equal(held1.suspend_data, record);
      } else {
        assert.equal(held1.completion_status, 'incomplete');
        assert.equal(held1.exit, 'suspend');
        assert.match(held1.session_time, /^PT\d+H\d+M\d+(\.\d+)?S$/);
        assert.equal(held1.suspend_data, record);
      }
      assert.deepEqual(learnerFields(record), {
        learner_a: 'Sam', learner_b: 'the Quickpost franker', learner_c: 'Mailright Ltd', learner_d: 'small offices',
        learner_e: 'Alex', learner_f: 'Sales manager', learner_sex: 'F',
      });

      // The LMS opens the next attempt where the learner left.
      const kept = ed === '1.2' ? { core: { entry: 'resume' }, suspend_data: record } : { entry: 'resume', suspend_data: record };
      const s2 = await session(page, ed, `pkg-${ed}`, kept);
      // The learner left at the pause after the windowed page, still reading
      // it: that frame comes back, from its first page.
      const resumed = await s2.wait(0);
      const firstPage = waits1.findIndex((w) => /THREE WAYS TO DESCRIBE A PRODUCT/.test(w));
      assert.ok(firstPage > 0 && firstPage < stop);
      assert.equal(resumed, waits1[firstPage], 'the frame the learner had on view, as it first showed');
      assert.notEqual(resumed, lastSeen);
      // The rest of the demo's keys from there, without the pause the resume drops.
      await play(s2, keys.slice(firstPage));
      await s2.finished(FINISH[ed]);
      const calls2 = await s2.calls();
      checkCalls(calls2, ed);
      const records2 = sets(calls2, ed, SUSPEND).filter((r) => r);
      assert.ok(frameOf(records2.at(-1)) > frameOf(record), 'the resumed attempt goes on from there');
      for (const r of records2) assert.deepEqual(learnerFields(r), learnerFields(record));
      assert.ok((await s2.waits()).some((w) => w.includes('Well done, Sam!')));
      const held2 = await s2.held();
      assert.equal(ed === '1.2' ? held2.core.lesson_status : held2.completion_status, 'completed');
      assert.deepEqual(await s2.notices(), []);
      assert.deepEqual(errors, []);
      await page.close();
    });

    test(`SCORM ${ed}: a damaged suspend data is reported once and the lesson starts afresh`, async () => {
      const page = await lmsPage();
      for (const damaged of ['lesson-progress/1;lesson=Objectives%2C benefits and features;frame=banana',
        '~z1:not base64 at all', 'something an older package wrote']) {
        const kept = ed === '1.2' ? { core: { entry: 'resume' }, suspend_data: damaged } : { entry: 'resume', suspend_data: damaged };
        const s = await session(page, ed, `pkg-${ed}`, kept);
        const first = await s.wait(0);
        assert.match(first, /Your first name/, `${damaged}: the sign-in, from the start`);
        const notices = await s.notices();
        assert.equal(notices.length, 1, `${damaged}: one notice: ${JSON.stringify(notices)}`);
        // The fresh start's first record replaces the damaged one.
        await play(s, signInKeys());
        await page.waitForFunction(() => window.lms.calls.some((c) => /SetValue/.test(c.name) && c.args[0] === 'cmi.suspend_data'));
        const records = sets(await s.calls(), ed, SUSPEND);
        assert.match(records[0], /^lesson-progress\/1;.*;frame=\d+/);
        assert.equal((await s.notices()).length, 1, 'still one notice');
        await page.evaluate(() => window.leave());
        await s.finished(FINISH[ed]);
      }
      assert.deepEqual(errors, []);
      await page.close();
    });
  }

  // Q at a pause shows the closing frame, but the lesson was not seen to its end.
  test('SCORM 2004: a learner who leaves with Q sees the closing frame and stays incomplete, with the place kept', async () => {
    const page = await lmsPage();
    const s = await session(page, '2004', 'pkg-2004');
    const script = fs.readFileSync(path.join(DEMO, 'demo-keys.txt'), 'utf8');
    const upTo = parseKeyScript(script.slice(0, script.indexOf('# persona:'))).length;
    const keys = [...demoKeys().slice(0, upTo), { key: 'Q' }, { key: ' ' }];
    await play(s, keys);
    await s.finished('Terminate');
    const calls = await s.calls();
    checkCalls(calls, '2004');
    assert.ok((await s.waits()).some((w) => w.includes('Well done, Sam!')), 'the closing frame was shown');
    const held = await s.held();
    assert.equal(held.completion_status, 'incomplete');
    assert.equal(held.exit, 'suspend');
    assert.equal(frameOf(held.suspend_data), 10, 'the place is the frame after persona, at whose pause Q came');
    assert.equal(Object.keys(held.interactions).length, 9, 'the answers given up to there');
    assert.deepEqual(errors, []);
    await page.close();
  });

  test('SCORM 1.2: a record larger than 4,096 characters is kept deflated, and resumes', async () => {
    const page = await lmsPage();
    const s1 = await session(page, '1.2', 'pkg-long');
    const upTo = signInKeys().length + 2;  // the sign-in, the title page and into the yes/no exercise
    await play(s1, demoKeys().slice(0, upTo));
    await s1.wait(upTo);
    // A record that has to be deflated is stored when that is done, unless a
    // newer one came in the meantime (which replaces it anyway).
    await page.waitForFunction(() => window.lms.calls.some((c) => c.args[0] === 'cmi.suspend_data'));
    await new Promise((r) => setTimeout(r, 200));
    await page.evaluate(() => window.leave());
    await s1.finished('LMSFinish');
    const calls = await s1.calls();
    checkCalls(calls, '1.2');
    const stored = sets(calls, '1.2', SUSPEND);
    assert.ok(stored.length >= 1, JSON.stringify({ stored, notices: await s1.notices(), errors }).slice(0, 2000));
    for (const d of stored) {
      assert.ok(d.length <= 4096, `stored ${d.length} characters`);
      assert.match(d, /^~z1:[A-Za-z0-9+/]+=*$/);
    }
    const record = zlib.inflateRawSync(Buffer.from(stored.at(-1).slice(4), 'base64')).toString('utf8');
    assert.ok(record.length > 4096, `the record itself has ${record.length} characters`);
    assert.match(record, /^lesson-progress\/1;lesson=%9Abungen/);
    console.log(`# long title: record ${record.length} characters, stored as ${stored.at(-1).length}`);

    const s2 = await session(page, '1.2', 'pkg-long', { core: { entry: 'resume' }, suspend_data: stored.at(-1) });
    await s2.wait(0);
    // A record that not even deflating brings under the limit is not stored.
    const frame = page.frames().find((f) => f.url().includes('/pkg-long/'));
    const packed = await frame.evaluate(async () => {
      let noise = '';
      for (let i = 0; i < 9000; ++i) noise += String.fromCharCode(33 + Math.floor(Math.random() * 90));
      return window.LessonLms ? window.LessonLms.packRecord(noise, 4096) : 'no bridge';
    });
    assert.equal(packed, null);
    await page.evaluate(() => window.leave());
    await s2.finished('LMSFinish');
    const again = sets(await s2.calls(), '1.2', SUSPEND).at(-1);
    assert.match(again, /^~z1:/);
    const back = zlib.inflateRawSync(Buffer.from(again.slice(4), 'base64')).toString('utf8');
    assert.equal(frameOf(back), frameOf(record), 'resumed at the same frame');
    assert.deepEqual(learnerFields(back), learnerFields(record), 'with the same learner data');
    assert.equal(learnerFields(record).learner_a, 'Sam');
    assert.deepEqual(await s2.notices(), []);
    assert.deepEqual(errors, []);
    await page.close();
  });

  test('SCORM 1.2: a record that not even deflating brings under 4,096 is not stored, and the page says so once', async () => {
    const page = await lmsPage();
    const s = await session(page, '1.2', 'pkg-noise');
    const upTo = signInKeys().length + 2;
    await play(s, demoKeys().slice(0, upTo));
    await s.wait(upTo);
    await page.waitForFunction(() => window.__sco.notices.length > 0);
    await new Promise((r) => setTimeout(r, 300));
    assert.deepEqual(await s.notices(), ['Progress is not fully saved: the place in the lesson is larger than this LMS keeps (4096 characters)']);
    await page.evaluate(() => window.leave());
    await s.finished('LMSFinish');
    const calls = await s.calls();
    checkCalls(calls, '1.2');
    assert.deepEqual(sets(calls, '1.2', SUSPEND), [], 'nothing cut or torn is stored');
    assert.equal((await s.held()).core.lesson_status, 'incomplete');
    assert.deepEqual(errors, []);
    await page.close();
  });

  // The manifest as the schemas structure it (imscp with the adlcp
  // extension): parsed by the browser's XML parser, then walked.
  test('both manifests list every file of their zip and have the structure their schema requires', async () => {
    const page = await lmsPage();
    for (const ed of EDITIONS) {
      const files = packages[ed];
      const xml = files.get('imsmanifest.xml').toString('utf8');
      const m = await page.evaluate((text, edition) => {
        const cp = edition === '1.2' ? 'http://www.imsproject.org/xsd/imscp_rootv1p1p2' : 'http://www.imsglobal.org/xsd/imscp_v1p1';
        const adlcp = edition === '1.2' ? 'http://www.adlnet.org/xsd/adlcp_rootv1p2' : 'http://www.adlnet.org/xsd/adlcp_v1p3';
        const doc = new DOMParser().parseFromString(text, 'application/xml');
        if (doc.getElementsByTagName('parsererror').length) return { error: doc.documentElement.textContent };
        const kids = (e) => [...e.children].map((c) => `${c.namespaceURI === cp ? '' : c.namespaceURI + ':'}${c.localName}`);
        const one = (e, name) => [...e.children].filter((c) => c.namespaceURI === cp && c.localName === name);
        const root = doc.documentElement;
        const orgs = one(root, 'organizations')[0], res = one(root, 'resources')[0];
        const org = orgs && one(orgs, 'organization'), item = org && org[0] && one(org[0], 'item');
        const resource = res && one(res, 'resource');
        const ids = [...doc.querySelectorAll('[identifier]')].map((e) => e.getAttribute('identifier'));
        return {
          root: `${root.namespaceURI} ${root.localName}`,
          rootId: root.getAttribute('identifier'),
          order: kids(root),
          metadata: one(root, 'metadata')[0] && kids(one(root, 'metadata')[0]),
          schema: root.querySelector('metadata > schema')?.textContent,
          version: root.querySelector('metadata > schemaversion')?.textContent,
          defaultOrg: orgs?.getAttribute('default'),
          orgIds: org.map((o) => o.getAttribute('identifier')),
          orgKids: kids(org[0]),
          orgTitle: one(org[0], 'title')[0]?.textContent,
          itemRef: item[0]?.getAttribute('identifierref'),
          itemKids: kids(item[0]),
          resources: resource.map((r) => ({
            id: r.getAttribute('identifier'), type: r.getAttribute('type'), href: r.getAttribute('href'),
            scormType: r.getAttributeNS(adlcp, edition === '1.2' ? 'scormtype' : 'scormType'),
            files: one(r, 'file').map((f) => f.getAttribute('href')),
            kids: [...new Set(kids(r))],
          })),
          ids,
        };
      }, xml, ed);
      assert.equal(m.error, undefined, `${ed}: ${m.error}`);
      const cp = ed === '1.2' ? 'http://www.imsproject.org/xsd/imscp_rootv1p1p2' : 'http://www.imsglobal.org/xsd/imscp_v1p1';
      assert.equal(m.root, `${cp} manifest`);
      assert.deepEqual(m.order, ['metadata', 'organizations', 'resources'], `${ed}: the schema's sequence`);
      assert.deepEqual(m.metadata, ['schema', 'schemaversion']);
      assert.equal(m.schema, 'ADL SCORM');
      assert.equal(m.version, ed === '1.2' ? '1.2' : '2004 4th Edition');
      assert.deepEqual(m.orgIds, [m.defaultOrg], 'the default organisation is the one there is');
      assert.deepEqual(m.orgKids, ['title', 'item']);
      assert.equal(m.orgTitle, 'Objectives, benefits and features');
      assert.deepEqual(m.itemKids, ['title']);
      assert.equal(m.resources.length, 1, 'one shareable content object');
      const r = m.resources[0];
      assert.equal(m.itemRef, r.id, 'the item launches the resource');
      assert.equal(r.type, 'webcontent');
      assert.equal(r.scormType, 'sco');
      assert.deepEqual(r.kids, ['file']);
      assert.ok(files.has(r.href), `the launch page ${r.href} is in the zip`);
      for (const f of r.files) assert.ok(files.has(f), `${ed}: listed ${f} is in the zip`);
      assert.deepEqual([...files.keys()].filter((f) => f !== 'imsmanifest.xml').sort(), [...r.files].sort(),
        `${ed}: every file of the zip is listed`);
      for (const id of m.ids) assert.match(id, /^[A-Za-z_][A-Za-z0-9_.-]*$/, `${id} is an XML ID`);
      assert.equal(new Set(m.ids).size, m.ids.length, 'identifiers are unique');
      // The page in the package starts the lesson through the LMS bridge.
      const html = files.get('index.html').toString('utf8');
      assert.match(html, /<script src="lms.js"><\/script>/);
      assert.match(html, /LessonLms\.start\(/);
    }
    await page.close();
  });
});
