'use strict';
// dl07.html in headless Chromium, as a visitor meets it.
//
//   node page_test.js CASE PAGE CAPTURE_PROGRAM WEB_CHECK OUTDIR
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
const assert = require('assert');
const {spawnSync} = require('child_process');
const fs = require('fs');
const path = require('path');
const {Browser, evaluate, waitFor} = require('./chromium.js');
const {serve} = require('./static_server.js');

const [caseName, pagePath, captureProgram, webCheck, outDir] = process.argv.slice(2);
const CAPTURE_TIME = '00:00:00.00';
const LIGHT_CYAN = [0x55, 0xFF, 0xFF];
const FULL_RED = [0xFF, 0x00, 0x00];
const VIEWPORT = {width: 960, height: 720};  // the stage: title x1 (720x400), credits x3 (960x600)
const FADE_OUT_SECONDS = 64 / 70.086;        // one palette step a retrace
const TOOL_MS = 60000;
const RUN_MS = 90000;                        // a whole run of about 16 s, on a loaded machine

// --- around the browser ----------------------------------------------------
async function openPage(browser, url, {viewport = VIEWPORT} = {}) {
  const seen = {errors: [], requests: []};
  const page = await browser.newPage((method, params) => {
    if (method === 'Runtime.exceptionThrown') seen.errors.push(params.exceptionDetails.exception ?
        params.exceptionDetails.exception.description : params.exceptionDetails.text);
    if (method === 'Runtime.consoleAPICalled' && (params.type === 'error' || params.type === 'assert'))
      seen.errors.push(`console.${params.type}: ${params.args.map(a => a.value || a.description).join(' ')}`);
    if (method === 'Log.entryAdded' && params.entry.level === 'error') seen.errors.push(`log: ${params.entry.text}`);
    if (method === 'Network.requestWillBeSent') seen.requests.push(params.request.url);
  });
  page.seen = seen;
  for (const domain of ['Runtime', 'Log', 'Network', 'Page']) await page.send(`${domain}.enable`);
  await page.send('Emulation.setDeviceMetricsOverride', {...viewport, deviceScaleFactor: 1, mobile: false});
  await page.send('Page.navigate', {url});
  await waitFor(page, "document.readyState === 'complete' && document.documentElement.dataset.state !== 'loading'",
                TOOL_MS, 'the page to open');
  return page;
}

async function click(page, x = VIEWPORT.width / 2, y = VIEWPORT.height / 2) {
  for (const type of ['mousePressed', 'mouseReleased'])
    await page.send('Input.dispatchMouseEvent', {type, x, y, button: 'left', clickCount: 1});
}

const KEYS = {
  Space: {code: 'Space', key: ' ', windowsVirtualKeyCode: 32, text: ' '},
  F11: {code: 'F11', key: 'F11', windowsVirtualKeyCode: 122},
  Enter: {code: 'Enter', key: 'Enter', windowsVirtualKeyCode: 13, text: '\r'},
};
async function press(page, name, modifiers = 0) {
  const key = KEYS[name];
  await page.send('Input.dispatchKeyEvent', {type: key.text ? 'keyDown' : 'rawKeyDown', modifiers, ...key});
  await page.send('Input.dispatchKeyEvent', {type: 'keyUp', modifiers, ...key, text: undefined});
}

// The canvas's pixels, exactly as the page put them there.
async function canvasPixels(page, documentOf = 'document') {
  const grabbed = await evaluate(page, `(() => {
    const canvas = ${documentOf}.getElementById('screen');
    const data = canvas.getContext('2d').getImageData(0, 0, canvas.width, canvas.height).data;
    let text = '';
    for (let i = 0; i < data.length; i += 0x8000) text += String.fromCharCode.apply(null, data.subarray(i, i + 0x8000));
    return {width: canvas.width, height: canvas.height, data: btoa(text)};
  })()`);
  return {width: grabbed.width, height: grabbed.height, rgba: Buffer.from(grabbed.data, 'base64')};
}

function countColour(picture, [r, g, b]) {
  let count = 0;
  for (let i = 0; i < picture.rgba.length; i += 4)
    if (picture.rgba[i] === r && picture.rgba[i + 1] === g && picture.rgba[i + 2] === b) ++count;
  return count;
}

function colours(picture) {
  const seen = new Set();
  for (let i = 0; i < picture.rgba.length; i += 4)
    seen.add((picture.rgba[i] << 16 | picture.rgba[i + 1] << 8 | picture.rgba[i + 2]).toString(16).padStart(6, '0'));
  return [...seen];
}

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

function wavSeconds(wavPath) { return (fs.statSync(wavPath).size - 44) / 2 / 48000; }

const state = page => evaluate(page, 'dl07.state');
const status = (page, documentOf = 'document') => evaluate(page, `${documentOf}.getElementById('status').textContent`);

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
  const redInLines = `(() => {
    const c = document.getElementById('screen');
    if (c.width !== 960) return false;
    const d = c.getContext('2d').getImageData(336, 216, 288, 72).data;
    for (let i = 0; i < d.length; i += 4) if (d[i] === 255 && d[i + 1] === 0 && d[i + 2] === 0) return true;
    return false;
  })()`;
  await waitFor(page, redInLines, RUN_MS, 'the credits at full red');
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

  const sound = await evaluate(page, `window.keptSound.then(samples => {
    const bytes = new Uint8Array(samples.buffer);
    let text = '';
    for (let i = 0; i < bytes.length; i += 0x8000) text += String.fromCharCode.apply(null, bytes.subarray(i, i + 0x8000));
    return btoa(text);
  })`, TOOL_MS);
  const soundPath = path.join(outDir, 'page-sound.f32');
  fs.writeFileSync(soundPath, Buffer.from(sound, 'base64'));
  const checked = tool(webCheck, ['sound', soundPath, path.join(captured, 'dl07.wav'), ...(speakerRaw ? ['notes'] : [])]);
  assert.strictEqual(checked.status, 0, `the page's sound: ${checked.stderr.trim()}`);
  process.stdout.write(`sound: ${checked.stdout}`);

  // Play again.
  await press(page, 'Space');
  await waitFor(page, "dl07.state === 'playing' && dl07.seconds > 0.2", RUN_MS, 'a second run');
}

function noErrorsAndNoRequests(page, allowed) {
  assert.deepStrictEqual(page.seen.errors, [], 'nothing went to the console as an error');
  const leaving = page.seen.requests.filter(url => !allowed.includes(url) && !url.startsWith('data:'));
  assert.deepStrictEqual(leaving, [], 'the page asked for nothing but itself');
}

// --- the cases ---------------------------------------------------------------
const cases = {
  async file(browser) {
    const url = `file://${pagePath}?time=${CAPTURE_TIME}&speaker=raw`;
    const page = await openPage(browser, url);
    await wholeRun(page, {speakerRaw: true, captureEnv: {DL07_SPEAKER: 'raw'}});
    noErrorsAndNoRequests(page, [url]);
  },

  async server(browser) {
    const server = await serve({'/dl07.html': pagePath});
    try {
      const url = `${server.origin}/dl07.html?time=${CAPTURE_TIME}`;
      const page = await openPage(browser, url);
      await wholeRun(page, {speakerRaw: false, captureEnv: {DL07_SPEAKER: ''}});
      noErrorsAndNoRequests(page, [url]);
      assert.deepStrictEqual(server.requests, [`/dl07.html?time=${CAPTURE_TIME}`], 'the server was asked for the page alone');
    } finally {
      await server.close();
    }
  },

  async iframe(browser) {
    const host = '<!DOCTYPE html><title>An archive</title><link rel="icon" href="data:,"><body style="margin:0;background:#333">' +
        `<iframe id="intro" src="dl07.html?time=${CAPTURE_TIME}" width="640" height="480" allowfullscreen ` +
        'style="border:0;margin:40px"></iframe>';
    const server = await serve({'/dl07.html': pagePath, '/archive.html': {content: host}});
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
      noErrorsAndNoRequests(page, [`${server.origin}/archive.html`, `${server.origin}/dl07.html?time=${CAPTURE_TIME}`]);
      assert.deepStrictEqual(server.requests, ['/archive.html', `/dl07.html?time=${CAPTURE_TIME}`]);
    } finally {
      await server.close();
    }
  },

  async clock(browser) {
    // The browser's clock held at one instant: Kathmandu is 5:45 ahead of UTC.
    const table = [
      [Date.UTC(2026, 0, 1, 6, 15, 0, 0), '12:00:00.00'],
      [Date.UTC(2026, 0, 1, 18, 14, 59, 994), '23:59:59.99'],
      [Date.UTC(2026, 5, 30, 18, 15, 0, 9), '00:00:00.00'],
    ];
    for (const [instant, reading] of table) {
      const page = await browser.newPage(() => {});
      await page.send('Page.enable');
      await page.send('Emulation.setTimezoneOverride', {timezoneId: 'Asia/Kathmandu'});
      await page.send('Emulation.setDeviceMetricsOverride', {...VIEWPORT, deviceScaleFactor: 1, mobile: false});
      await page.send('Page.addScriptToEvaluateOnNewDocument', {source: `(() => {
        const RealDate = Date;
        window.Date = class extends RealDate {
          constructor(...fields) { super(...(fields.length ? fields : [${instant}])); }
          static now() { return ${instant}; }
        };
      })()`});
      await page.send('Page.navigate', {url: `file://${pagePath}?start=auto`});
      await waitFor(page, "window.dl07 && dl07.state === 'playing' && dl07.seconds > 0.5", RUN_MS, `the title at ${reading}`);
      samePicture(await canvasPixels(page), path.join(capture(1, {}, reading), 'title.png'), `title at ${reading}`);
      await page.send('Page.close');
    }
  },

  async silent(browser) {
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
      await page.send('Input.dispatchKeyEvent', {type: 'keyDown', code: 'KeyA', key: 'a', windowsVirtualKeyCode: 65, text: 'a'});
      await page.send('Input.dispatchKeyEvent', {type: 'keyUp', code: 'KeyA', key: 'a', windowsVirtualKeyCode: 65});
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
    noErrorsAndNoRequests(page, [url]);
  },

  async refusals(browser) {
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
      noErrorsAndNoRequests(page, [url]);
    }
    // Empty values count as not set, as for dl07's settings.
    const page = await openPage(browser, `file://${pagePath}?time=&speaker=&start=`);
    assert.strictEqual(await state(page), 'waiting');
  },

  async stage(browser) {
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
      await page.send('Emulation.setDeviceMetricsOverride', {...viewport, deviceScaleFactor: 1, mobile: false});
      // The resize reaches the page a little later; the wait ends once the
      // stage is laid out for the new size, or tells what it showed.
      const wanted = JSON.stringify([...canvas, ...box]);
      const laidOut = `(() => {
        const c = document.getElementById('screen'), r = c.getBoundingClientRect();
        return JSON.stringify([c.width, c.height, Math.round(r.left), Math.round(r.top), Math.round(r.width), Math.round(r.height)]);
      })()`;
      await waitFor(page, `${laidOut} === '${wanted}'`, TOOL_MS, `the stage at ${viewport.width}x${viewport.height}`)
          .catch(async () => assert.strictEqual(await evaluate(page, laidOut), wanted, `${viewport.width}x${viewport.height}`));
      const lit = await evaluate(page, `(() => {
        const c = document.getElementById('screen'), d = c.getContext('2d').getImageData(0, 0, c.width, c.height).data;
        let n = 0;
        for (let i = 0; i < d.length; i += 4) if (d[i] === 0xAA && d[i + 1] === 0xAA && d[i + 2] === 0xAA) ++n;
        return n;
      })()`);
      assert.ok(lit > 0, 'the start line is drawn at this size');
    }
    // Twice the pixels per CSS pixel: the blow-up follows the device pixels.
    await page.send('Emulation.setDeviceMetricsOverride', {width: 960, height: 720, deviceScaleFactor: 2, mobile: false});
    await waitFor(page, "document.getElementById('screen').width === 1440", TOOL_MS, 'the stage at twice the pixels');
    await page.send('Emulation.setDeviceMetricsOverride', {...VIEWPORT, deviceScaleFactor: 1, mobile: false});

    const fullScreen = "document.fullscreenElement === document.getElementById('stage')";
    const windowed = 'document.fullscreenElement === null';
    await press(page, 'F11');
    await waitFor(page, fullScreen, TOOL_MS, 'full screen on F11');
    await press(page, 'F11');
    await waitFor(page, windowed, TOOL_MS, 'back from full screen on F11');
    await press(page, 'Enter', 1 /* Alt */);
    await waitFor(page, fullScreen, TOOL_MS, 'full screen on Alt+Enter');
    await press(page, 'Enter', 1);
    await waitFor(page, windowed, TOOL_MS, 'back on Alt+Enter');
    const button = await evaluate(page, "(() => { const r = document.getElementById('full-screen').getBoundingClientRect(); return [r.left + r.width / 2, r.top + r.height / 2]; })()");
    await click(page, ...button);
    await waitFor(page, fullScreen, TOOL_MS, 'full screen on the button');
    assert.strictEqual(await state(page), 'waiting', 'neither the keys nor the button started the run');
    noErrorsAndNoRequests(page, [url]);
  },
};

function chromiumMissing() {
  return spawnSync('sh', ['-c', 'command -v chromium'], {timeout: TOOL_MS}).status !== 0;
}

(async () => {
  if (chromiumMissing()) {
    console.log('skipped: chromium is not installed (scripts/setup installs it)');
    process.exit(77);
  }
  fs.mkdirSync(outDir, {recursive: true});
  const run = cases[caseName];
  if (!run) throw new Error(`no case ${caseName}; cases: ${Object.keys(cases).join(', ')}`);
  // Sound only after the visitor's click or key, as a desktop browser has it.
  const browser = await Browser.launch({extraArgs: ['--autoplay-policy=document-user-activation-required']});
  try {
    await run(browser);
  } finally {
    await browser.close();
  }
  console.log('PASS');
})().catch(failure => {
  console.log(`FAIL: ${failure.message}`);
  process.exit(1);
});
