'use strict';
// dl07.html in a browser engine, as a visitor meets it.
//
//   node page_test.js ENGINE CASE PAGE CAPTURE_PROGRAM WEB_CHECK OUTDIR
//
// ENGINE is chromium, firefox or webkit (engines.js); each runs with a
// PulseAudio daemon of the test's own as its sound device. 77: the engine,
// or PulseAudio, is not installed, or the engine cannot be made to do what
// the case needs (it says what).
//
// CASE is one of:
//   file      a whole run from file://, the bare square wave: the start
//             line, the title and the held credits equal to dl07-capture's
//             stills, a key ending the hold, the blank end and the offer to
//             play again, the page's own sound against the capture's WAV,
//             no console error and no request
//   server    the same from a static server on 127.0.0.1, the filtered
//             speaker, and the server asked for the page alone
//   iframe    the page inside another page's <iframe>
//   clock     the browser's local time as the clock reading, in a time zone
//             with a quarter-hour offset, to the hundredth
//   silent    start=auto where the browser lets no sound start: the run
//             goes on silently with the same timing, through a hundred
//             keys, and the sound joins at the first click
//   refusals  bad query values: one line on the stage, and nothing plays
//   stage     sharp blow-up at several sizes, 4:3 kept; full screen on
//             F11, Alt+Enter and the button
//   touch     on a touch screen: the line says tap, and the first tap
//             starts the run with its sound from the first sample
//   heard     the sound as the sound device plays it (the sink's monitor):
//             both passes of the tune, all 64 notes on their ticks, the
//             first where the run began as the page heard it
//   heard_late  the same where the sound device comes up 1.5 s after the
//             click (as Firefox's did, at up to 1.3 s): the run waits for it
//   watch     the harness itself: a page that logs an error, throws and asks
//             for something elsewhere is caught at each, so that the other
//             cases' "no error, no request" can fail
//   soundless a sound device that never comes up: the page says so on the
//             stage and plays silently, with the run's own timing
const assert = require('assert');
const {spawnSync} = require('child_process');
const fs = require('fs');
const path = require('path');
const {evaluate, waitFor, Unsupported} = require('./engines.js');
const {TOOL_MS, RUN_MS, VIEWPORT, FADE_OUT_SECONDS, CREDITS_AT_FULL_RED, openPage, canvasPixels, countColour, colours,
       state, status, noErrorsAndNoRequests, runCase, BASE64_OF} = require('./page_case.js');
const {serve} = require('./static_server.js');

const [engine, caseName, pagePath, captureProgram, webCheck, outDir] = process.argv.slice(2);
const CAPTURE_TIME = '00:00:00.00';
const LIGHT_CYAN = [0x55, 0xFF, 0xFF];
const FULL_RED = [0xFF, 0x00, 0x00];
const NO_SOUND_LINE = 'The sound did not start: playing without it';

// --- around the browser ----------------------------------------------------
const click = (page, x = VIEWPORT.width / 2, y = VIEWPORT.height / 2) => page.click(x, y);
const press = (page, name, {alt = false} = {}) => page.press(name, {alt});

function tool(program, args, env = {}) {
  const result = spawnSync(program, args, {env: {...process.env, ...env}, timeout: TOOL_MS, encoding: 'utf8'});
  if (result.error) throw result.error;
  return result;
}

// The page's picture against the capture's still of the same scale.
function samePicture(picture, stillPath, name) {
  const raw = path.join(outDir, `${name}.rgba`);
  fs.writeFileSync(raw, picture.rgba);
  const check = tool(webCheck, ['picture', raw, String(picture.width), String(picture.height), stillPath]);
  assert.strictEqual(check.status, 0, `${name}: ${check.stderr.trim()}`);
  process.stdout.write(`${name}: ${check.stdout}`);
}

// dl07-capture's files for the same clock reading: stills blown up `scale` times.
function capture(scale, env = {}, time = CAPTURE_TIME) {
  const dir = path.join(outDir, `capture-x${scale}-${time.replace(/\D/g, '')}`);
  fs.rmSync(dir, {recursive: true, force: true});
  const made = tool(captureProgram, [dir, '--time', time, '--no-video', '--scale', String(scale)], env);
  assert.strictEqual(made.status, 0, `dl07-capture: ${made.stderr}`);
  return dir;
}

// The samples the page handed to Web Audio (window.keptSound, asked for
// before the run), in a file.
async function keptSound(page) {
  const sound = await evaluate(page, `window.keptSound.then(samples => (${BASE64_OF})(new Uint8Array(samples.buffer)))`, TOOL_MS);
  const soundPath = path.join(outDir, 'page-sound.f32');
  fs.writeFileSync(soundPath, Buffer.from(sound, 'base64'));
  return soundPath;
}

// The page's samples against the capture's WAV; with `notes`, the bare
// square wave's notes one by one.
function sameSound(soundPath, wavPath, notes, what) {
  const checked = tool(webCheck, ['sound', soundPath, wavPath, ...(notes ? ['notes'] : [])]);
  assert.strictEqual(checked.status, 0, `${what}: ${checked.stderr.trim()}`);
  process.stdout.write(`sound: ${checked.stdout}`);
}

function wavSeconds(wavPath) { return (fs.statSync(wavPath).size - 44) / 2 / 48000; }

// --- a whole run, as the file and server cases play it -------------------------
async function wholeRun(page, {speakerRaw, captureEnv}) {
  const titleStill = path.join(capture(1, captureEnv), 'title.png');
  const captured = capture(3, captureEnv);
  const creditsStill = path.join(captured, 'credits.png');
  const unkeyedSeconds = wavSeconds(path.join(captured, 'dl07.wav'));

  assert.strictEqual(await state(page), 'waiting');
  assert.strictEqual(await status(page), 'Click or press a key to start');
  const waiting = await canvasPixels(page);
  assert.ok(countColour(waiting, [0xAA, 0xAA, 0xAA]) > 100, 'the start line is on the stage');

  await evaluate(page, 'window.keptSound = dl07.keepSound(), true');
  await click(page);
  await waitFor(page, "dl07.state === 'playing' && dl07.seconds > 1", RUN_MS, 'the title screen');
  assert.strictEqual(await evaluate(page, 'dl07.sound'), 'playing', 'the sound plays');
  const title = await canvasPixels(page);
  assert.deepStrictEqual([title.width, title.height], [720, 400]);
  assert.ok(countColour(title, LIGHT_CYAN) > 5000, `the logo is light cyan at ${CAPTURE_TIME}; seen ${colours(title)}`);
  samePicture(title, titleStill, 'title');

  // The hold: the credit lines at full red, in the middle of the screen.
  await waitFor(page, CREDITS_AT_FULL_RED, RUN_MS, 'the credits at full red');
  const credits = await canvasPixels(page);
  const keySeconds = await evaluate(page, 'dl07.seconds');
  await press(page, 'Space');
  assert.deepStrictEqual([credits.width, credits.height], [960, 600]);
  assert.ok(countColour(credits, FULL_RED) > 1000, `the credit lines are full red; seen ${colours(credits)}`);
  samePicture(credits, creditsStill, 'credits');

  await waitFor(page, "dl07.state === 'ended'", RUN_MS, 'the end of the run');
  const runSeconds = await evaluate(page, 'dl07.runSeconds');
  console.log(`key at ${keySeconds.toFixed(3)} s; the run ended at ${runSeconds.toFixed(3)} s (${unkeyedSeconds.toFixed(3)} s without a key)`);
  // The key reaches the page a moment after its time was read.
  assert.ok(runSeconds - FADE_OUT_SECONDS >= keySeconds - 0.02 && runSeconds - FADE_OUT_SECONDS <= keySeconds + 0.5,
            'the key ended the hold: the fade-out followed it at once');
  assert.ok(runSeconds < unkeyedSeconds - 0.3, 'the run with the key is shorter');

  const end = await canvasPixels(page);
  assert.deepStrictEqual([end.width, end.height], [720, 400], 'the end is the 80-column text mode DOS had');
  assert.ok(countColour(end, [0, 0, 0]) > 0.99 * end.width * end.height, 'the end screen is blank');
  await waitFor(page, "document.getElementById('status').textContent === 'Click or press a key to play again'",
                TOOL_MS, 'the offer to play again');
  const offer = await canvasPixels(page);
  assert.ok(countColour(offer, [0xAA, 0xAA, 0xAA]) > 100, 'the offer to play again is on the stage');

  sameSound(await keptSound(page), path.join(captured, 'dl07.wav'), speakerRaw, "the page's sound");

  // Play again.
  await press(page, 'Space');
  await waitFor(page, "dl07.state === 'playing' && dl07.seconds > 0.2", RUN_MS, 'a second run');
}

async function stageOf(browser, page, viewport) {
  try {
    await page.setViewport(viewport);
    return {shown: page, documentOf: 'document'};
  } catch (failure) {
    if (!(failure instanceof Unsupported)) throw failure;
    console.log(`${failure.message}: the stage at ${viewport.width}x${viewport.height} in an iframe of that size`);
  }
  const host = '<!DOCTYPE html><title>A frame</title><link rel="icon" href="data:,"><body style="margin:0">' +
      `<iframe id="intro" src="dl07.html" width="${viewport.width}" height="${viewport.height}" style="border:0;display:block"></iframe>`;
  const server = await serve({'/dl07.html': browser.pageFile ? browser.pageFile(pagePath) : pagePath, '/frame.html': {content: host}});
  page.closeWith = [...(page.closeWith || []), server];
  const shown = await openPage(browser, `${server.origin}/frame.html`);
  const documentOf = "document.getElementById('intro').contentDocument";
  await waitFor(shown, `${documentOf} && ${documentOf}.documentElement.dataset.state === 'waiting'`, TOOL_MS, 'the page in the frame');
  return {shown, documentOf};
}

// An audio device that comes up `lateMs` after the context is made, or
// never: the context says it is suspended, and its resume() waits, until
// then. Installed before the page's own script.
function lateSoundDevice(lateMs) {
  return `
    const Real = window.AudioContext, LATE_MS = ${lateMs};
    class LateContext extends Real {
      constructor(options) {
        super(options);
        this.deviceUp = false;
        if (LATE_MS !== Infinity) setTimeout(() => { this.deviceUp = true; this.dispatchEvent(new Event('statechange')); }, LATE_MS);
      }
      get state() { return this.deviceUp ? super.state : 'suspended'; }
      resume() {
        if (this.deviceUp) return super.resume();
        return new Promise(resolve => this.addEventListener('statechange', () => resolve(super.resume()), {once: true}));
      }
    }
    window.AudioContext = LateContext;`;
}

// A whole run with the bare square wave as the sound device played it: the
// notes found in the sink's monitor, the first one where the run began as
// the page heard it (both on the wall clock).
async function heardRun(t, preload) {
  const browser = await t.launch();
  const url = `file://${pagePath}?time=${CAPTURE_TIME}&speaker=raw`;
  const page = await openPage(browser, url, {preload});
  const recording = t.pulse.record();
  await recording.started;
  await click(page);
  await waitFor(page, 'dl07.seconds > 1', RUN_MS, 'the run');
  assert.strictEqual(await evaluate(page, 'dl07.sound'), 'playing', 'the sound plays');
  // The wall clock of the run's start as heard, read where the page
  // reads its clock least often (a still title).
  const runStart = await evaluate(page, 'performance.timeOrigin + performance.now() - 1000 * dl07.seconds');
  await waitFor(page, "dl07.state === 'ended'", RUN_MS, 'the end of the run');
  const {samples, stamps} = await recording.stop();
  assert.ok(stamps.length > 0, 'the sink was heard');
  // A chunk arrives after its last sample was made, never before.
  const streamStart = Math.min(...stamps.map(([wall, count]) => wall - (1000 * count) / 48000));
  const firstSample = ((runStart - streamStart) * 48000) / 1000;
  const file = path.join(outDir, 'heard.f32');
  fs.writeFileSync(file, Buffer.from(samples.buffer));
  const checked = tool(webCheck, ['heard', file, firstSample.toFixed(1)]);
  assert.strictEqual(checked.status, 0, `the sound heard: ${checked.stderr.trim()}`);
  process.stdout.write(`heard: ${checked.stdout}`);
  await noErrorsAndNoRequests(page, [url]);
}

// --- the cases ---------------------------------------------------------------
const cases = {
  async touch(t) {
    const browser = await t.launch({touch: true});
    const captured = capture(1, {DL07_SPEAKER: 'raw'});
    const url = `file://${pagePath}?time=${CAPTURE_TIME}&speaker=raw`;
    const page = await openPage(browser, url);
    assert.strictEqual(await status(page), 'Tap or press a key to start');
    await evaluate(page, 'window.keptSound = dl07.keepSound(), true');
    await page.tap(VIEWPORT.width / 2, VIEWPORT.height / 2);
    await waitFor(page, "dl07.state === 'playing' && dl07.seconds > 1", RUN_MS, 'the title screen after a tap');
    assert.strictEqual(await evaluate(page, 'dl07.sound'), 'playing', 'the first tap starts the sound');
    samePicture(await canvasPixels(page), path.join(captured, 'title.png'), 'title after a tap');
    await waitFor(page, "document.getElementById('status').textContent === 'Tap or press a key to play again'",
                  RUN_MS, 'the offer to play again, for a touch screen');
    sameSound(await keptSound(page), path.join(captured, 'dl07.wav'), true, 'the sound from the first tap');
    await noErrorsAndNoRequests(page, [url]);
  },

  heard: t => heardRun(t, null),
  heard_late: t => heardRun(t, lateSoundDevice(1500)),

  async watch(t) {
    const browser = await t.launch();
    // A name that never resolves, asked of the test's proxy, which refuses it.
    const elsewhere = 'http://elsewhere.invalid/picture.png';
    const fixture = path.join(outDir, 'faulty.html');
    fs.writeFileSync(fixture, '<!DOCTYPE html><html><head><title>Faulty</title><link rel="icon" href="data:,"></head><body>' +
        `<script>console.error('logged on purpose'); fetch('${elsewhere}').catch(() => {});` +
        "setTimeout(() => { throw new Error('thrown on purpose'); }, 0);</script></body></html>");
    const page = await browser.open(`file://${fixture}`, {viewport: VIEWPORT});
    await waitFor(page, 'document.readyState === "complete"', TOOL_MS, 'the faulty page');
    const caught = async () => {
      const errors = (await page.errors()).join('\n'), requests = await page.requests();
      // WebKit keeps a file:// page's own exceptions to "Script error.".
      return /logged on purpose/.test(errors) && /thrown on purpose|exception: Script error/.test(errors) &&
             requests.includes(elsewhere);
    };
    const deadline = Date.now() + TOOL_MS;
    while (!(await caught()) && Date.now() < deadline) await new Promise(resolve => setTimeout(resolve, 50));
    assert.ok(await caught(), `the console error, the exception and the request are seen: ${JSON.stringify(await page.errors())}, ` +
              JSON.stringify(await page.requests()));
  },

  async soundless(t) {
    const browser = await t.launch();
    const captured = capture(1);
    const url = `file://${pagePath}?time=${CAPTURE_TIME}`;
    const page = await openPage(browser, url, {preload: lateSoundDevice(Infinity)});
    const recording = t.pulse.record();
    await recording.started;
    await click(page);
    await waitFor(page, `document.getElementById('status').textContent === ${JSON.stringify(NO_SOUND_LINE)}`, TOOL_MS,
                  'the page to say that the sound did not start');
    assert.ok(countColour(await canvasPixels(page), [0xAA, 0xAA, 0xAA]) > 100, 'the line is on the stage');
    await waitFor(page, "dl07.state === 'playing' && dl07.seconds > 1", RUN_MS, 'the title screen, silent');
    assert.strictEqual(await evaluate(page, 'dl07.sound'), 'silent');
    samePicture(await canvasPixels(page), path.join(captured, 'title.png'), 'title, without sound');
    const [run0, wall0] = await evaluate(page, '[dl07.seconds, performance.now()]');
    await waitFor(page, 'dl07.seconds > 3', RUN_MS, 'three seconds of the run');
    const [run1, wall1] = await evaluate(page, '[dl07.seconds, performance.now()]');
    assert.ok(Math.abs((run1 - run0) - (wall1 - wall0) / 1000) < 0.05, `the run keeps time: ${run1 - run0} s in ${(wall1 - wall0) / 1000} s`);
    await waitFor(page, "dl07.state === 'ended'", RUN_MS, 'the end of the silent run');
    assert.ok(Math.abs(await evaluate(page, 'dl07.runSeconds') - wavSeconds(path.join(captured, 'dl07.wav'))) < 0.001,
              'the silent run is as long as the capture\'s');
    const {samples} = await recording.stop();
    assert.ok(samples.every(sample => Math.abs(sample) < 0.01), 'nothing was heard');
    await noErrorsAndNoRequests(page, [url]);
  },

  async file(t) {
    const browser = await t.launch();
    const url = `file://${pagePath}?time=${CAPTURE_TIME}&speaker=raw`;
    const page = await openPage(browser, url);
    await wholeRun(page, {speakerRaw: true, captureEnv: {DL07_SPEAKER: 'raw'}});
    await noErrorsAndNoRequests(page, [url]);
  },

  async server(t) {
    const browser = await t.launch();
    const server = await serve({'/dl07.html': browser.pageFile ? browser.pageFile(pagePath) : pagePath});
    try {
      const url = `${server.origin}/dl07.html?time=${CAPTURE_TIME}`;
      const page = await openPage(browser, url);
      await wholeRun(page, {speakerRaw: false, captureEnv: {DL07_SPEAKER: ''}});
      await noErrorsAndNoRequests(page, [url]);
      assert.deepStrictEqual(server.requests, [`/dl07.html?time=${CAPTURE_TIME}`], 'the server was asked for the page alone');
    } finally {
      await server.close();
    }
  },

  async iframe(t) {
    const browser = await t.launch();
    const host = '<!DOCTYPE html><title>An archive</title><link rel="icon" href="data:,"><body style="margin:0;background:#333">' +
        `<iframe id="intro" src="dl07.html?time=${CAPTURE_TIME}" width="640" height="480" allowfullscreen ` +
        'style="border:0;margin:40px"></iframe>';
    const server = await serve({'/dl07.html': browser.pageFile ? browser.pageFile(pagePath) : pagePath,
                                '/archive.html': {content: host}});
    try {
      const page = await openPage(browser, `${server.origin}/archive.html`);
      const inner = "document.getElementById('intro').contentDocument";
      await waitFor(page, `${inner} && ${inner}.documentElement.dataset.state === 'waiting'`, TOOL_MS, 'the start line in the iframe');
      assert.strictEqual(await status(page, inner), 'Click or press a key to start');
      await click(page, 40 + 320, 40 + 240);
      await waitFor(page, "document.getElementById('intro').contentWindow.dl07.seconds > 1", RUN_MS, 'the title in the iframe');
      // A 640 x 480 stage blows the title up once; the browser smooths it to size.
      const title = await canvasPixels(page, inner);
      samePicture(title, path.join(capture(1), 'title.png'), 'title in the iframe');
      const box = await evaluate(page, `(() => { const r = ${inner}.getElementById('screen').getBoundingClientRect(); return [r.width, r.height]; })()`);
      assert.deepStrictEqual(box, [640, 480], 'the picture fills the iframe at 4:3');
      await noErrorsAndNoRequests(page, [`${server.origin}/archive.html`, `${server.origin}/dl07.html?time=${CAPTURE_TIME}`]);
      assert.deepStrictEqual(server.requests, ['/archive.html', `/dl07.html?time=${CAPTURE_TIME}`]);
    } finally {
      await server.close();
    }
  },

  async clock(t) {
    // The browser's clock held at one instant: Kathmandu is 5:45 ahead of UTC.
    const browser = await t.launch({timezone: 'Asia/Kathmandu'});
    const table = [
      [Date.UTC(2026, 0, 1, 6, 15, 0, 0), '12:00:00.00'],
      [Date.UTC(2026, 0, 1, 18, 14, 59, 994), '23:59:59.99'],
      [Date.UTC(2026, 5, 30, 18, 15, 0, 9), '00:00:00.00'],
    ];
    for (const [instant, reading] of table) {
      const page = await browser.open(`file://${pagePath}?start=auto`, {viewport: VIEWPORT, preload: `
        const RealDate = Date;
        window.Date = class extends RealDate {
          constructor(...fields) { super(...(fields.length ? fields : [${instant}])); }
          static now() { return ${instant}; }
        };`});
      await waitFor(page, "window.dl07 && dl07.state === 'playing' && dl07.seconds > 0.5", RUN_MS, `the title at ${reading}`);
      samePicture(await canvasPixels(page), path.join(capture(1, {}, reading), 'title.png'), `title at ${reading}`);
      await page.close();
    }
  },

  async silent(t) {
    const browser = await t.launch();
    const captured = capture(1);
    const url = `file://${pagePath}?time=${CAPTURE_TIME}&start=auto`;
    const page = await openPage(browser, url);
    await waitFor(page, "dl07.state === 'playing' && dl07.seconds > 1", RUN_MS, 'the title screen without a click');
    assert.strictEqual(await evaluate(page, 'dl07.sound'), 'silent', 'no sound before the visitor does something');
    samePicture(await canvasPixels(page), path.join(captured, 'title.png'), 'title, silent');
    // The page's clock keeps the run's time: it moves with the wall clock.
    const [run0, wall0] = await evaluate(page, '[dl07.seconds, performance.now()]');
    await waitFor(page, 'dl07.seconds > 3', RUN_MS, 'three seconds of the run');
    const [run1, wall1] = await evaluate(page, '[dl07.seconds, performance.now()]');
    assert.ok(Math.abs((run1 - run0) - (wall1 - wall0) / 1000) < 0.05, `the run keeps time: ${run1 - run0} s in ${(wall1 - wall0) / 1000} s`);
    // Every key runs the program again from the start, so a hundred of them
    // stop a hundred runs half-way: each must leave the module as it was.
    // Keys during the title change nothing that shows.
    let keys = 0;
    while (keys < 100 && await evaluate(page, 'dl07.seconds') < 9) {
      await press(page, 'KeyA');
      ++keys;
    }
    assert.ok(keys >= 50, `only ${keys} keys went in during the title`);
    assert.strictEqual(await state(page), 'playing', `the run goes on after ${2 * keys} runs again`);
    // The visitor's first click lets the sound join the run where it is.
    await click(page);
    await waitFor(page, "dl07.sound === 'playing'", TOOL_MS, 'the sound to join after a click');
    const [joined, wall2] = await evaluate(page, '[dl07.seconds, performance.now()]');
    assert.ok(Math.abs((joined - run1) - (wall2 - wall1) / 1000) < 0.1, `the sound joined on time: at ${joined} s; ${run1} s before, ${(wall2 - wall1) / 1000} s earlier`);
    await waitFor(page, "dl07.state === 'ended'", RUN_MS, 'the end of the silent run');
    const runSeconds = await evaluate(page, 'dl07.runSeconds');
    assert.ok(Math.abs(runSeconds - wavSeconds(path.join(captured, 'dl07.wav'))) < 0.001,
              `the silent run is as long as the capture's: ${runSeconds} s`);
    assert.strictEqual(await evaluate(page, "document.querySelectorAll('audio, video').length"), 0);
    await noErrorsAndNoRequests(page, [url]);
  },

  async refusals(t) {
    const browser = await t.launch();
    const table = [
      ['time=25:00:00.00', 'time=25:00:00.00 is not a time of day; use HH:MM:SS.cc, e.g. 00:00:00.00'],
      ['time=12:00', 'time=12:00 is not a time of day; use HH:MM:SS.cc, e.g. 00:00:00.00'],
      ['speaker=loud', 'speaker=loud is not one of its values; use one of: filtered, raw'],
      ['start=now', 'start=now is not one of its values; use one of: auto'],
      ['time=00:00:00.00&start=auto&speaker=quiet', 'speaker=quiet is not one of its values; use one of: filtered, raw'],
    ];
    for (const [query, line] of table) {
      const url = `file://${pagePath}?${query}`;
      const page = await openPage(browser, url);
      assert.strictEqual(await state(page), 'refused', query);
      assert.strictEqual(await status(page), line, query);
      const shown = await canvasPixels(page);
      assert.ok(countColour(shown, [0xAA, 0xAA, 0xAA]) > 100, `${query}: the line is on the stage`);
      await click(page);
      await press(page, 'Space');
      assert.strictEqual(await state(page), 'refused', `${query}: nothing plays`);
      assert.strictEqual(await evaluate(page, 'dl07.seconds'), null, `${query}: no run`);
      await noErrorsAndNoRequests(page, [url]);
    }
    // Empty values count as not set, as for dl07's settings.
    const page = await openPage(browser, `file://${pagePath}?time=&speaker=&start=`);
    assert.strictEqual(await state(page), 'waiting');
  },

  // The page's stage at a viewport's size: the page itself, or where the
  // browser's window cannot be made that small, the page in an iframe of
  // that size (a viewport of its own, laid out by the same code).
  async stage(t) {
    const browser = await t.launch();
    const url = `file://${pagePath}`;
    // Stage size -> the canvas (the whole-number blow-up) and the 4:3 box it is smoothed to.
    const table = [
      [{width: 960, height: 720}, [720, 400], [0, 0, 960, 720]],
      [{width: 1920, height: 1080}, [1440, 800], [240, 0, 1440, 1080]],
      [{width: 800, height: 1000}, [720, 400], [0, 200, 800, 600]],
      [{width: 320, height: 200}, [720, 400], [26, 0, 267, 200]],
      [{width: 2880, height: 2160}, [2880, 2000], [0, 0, 2880, 2160]],
    ];
    const page = await openPage(browser, url);
    for (const [viewport, canvas, box] of table) {
      const {shown, documentOf} = await stageOf(browser, page, viewport);
      // The resize reaches the page a little later; the wait ends once the
      // stage is laid out for the new size, or tells what it showed.
      const wanted = JSON.stringify([...canvas, ...box]);
      const laidOut = `(() => {
        const c = ${documentOf}.getElementById('screen'), r = c.getBoundingClientRect();
        return JSON.stringify([c.width, c.height, Math.round(r.left), Math.round(r.top), Math.round(r.width), Math.round(r.height)]);
      })()`;
      await waitFor(shown, `${laidOut} === '${wanted}'`, TOOL_MS, `the stage at ${viewport.width}x${viewport.height}`)
          .catch(async () => assert.strictEqual(await evaluate(shown, laidOut), wanted, `${viewport.width}x${viewport.height}`));
      const lit = await evaluate(shown, `(() => {
        const c = ${documentOf}.getElementById('screen'), d = c.getContext('2d').getImageData(0, 0, c.width, c.height).data;
        let n = 0;
        for (let i = 0; i < d.length; i += 4) if (d[i] === 0xAA && d[i + 1] === 0xAA && d[i + 2] === 0xAA) ++n;
        return n;
      })()`);
      assert.ok(lit > 0, 'the start line is drawn at this size');
    }
    // Twice the pixels per CSS pixel: the blow-up follows the device pixels.
    // WebKitGTK gets its device pixels from GDK's scale, in a browser of its own.
    const twice = {width: 960, height: 720, deviceScaleFactor: 2};
    const doubled = await page.setViewport(twice).then(() => page, async failure => {
      if (!(failure instanceof Unsupported)) throw failure;
      console.log(`${failure.message}: twice the pixels in a browser started so`);
      return openPage(await t.launch({scale: 2}), url, {viewport: twice});
    });
    await waitFor(doubled, "document.getElementById('screen').width === 1440", TOOL_MS, 'the stage at twice the pixels');
    if (doubled === page) await page.setViewport(VIEWPORT);

    const fullScreen = "document.fullscreenElement === document.getElementById('stage')";
    const windowed = 'document.fullscreenElement === null';
    await press(page, 'F11');
    await waitFor(page, fullScreen, TOOL_MS, 'full screen on F11');
    await press(page, 'F11');
    await waitFor(page, windowed, TOOL_MS, 'back from full screen on F11');
    await press(page, 'Enter', {alt: true});
    await waitFor(page, fullScreen, TOOL_MS, 'full screen on Alt+Enter');
    await press(page, 'Enter', {alt: true});
    await waitFor(page, windowed, TOOL_MS, 'back on Alt+Enter');
    const button = await evaluate(page, "(() => { const r = document.getElementById('full-screen').getBoundingClientRect(); return [r.left + r.width / 2, r.top + r.height / 2]; })()");
    await click(page, ...button);
    await waitFor(page, fullScreen, TOOL_MS, 'full screen on the button');
    assert.strictEqual(await state(page), 'waiting', 'neither the keys nor the button started the run');
    await noErrorsAndNoRequests(page, [url]);
    for (const server of page.closeWith || []) await server.close();
  },
};

runCase(cases, {engine, caseName, outDir});
