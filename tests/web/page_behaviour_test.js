'use strict';
// dl07.html as every visitor meets it: by keyboard, by touch, in a browser
// that cannot run it, with odd values in its link, through a screen reader,
// on a machine whose timers and frames come late.
//
//   node page_behaviour_test.js CASE PAGE OUTDIR
//
// CASE is one of:
//   keys           the browser's and the system's keys (Alt, Ctrl, Meta,
//                  function keys, Tab) left to the browser on the start
//                  screen, in the credits hold and on the end screen; Enter
//                  and Space press the focused full-screen button; Escape
//                  leaves full screen and starts nothing
//   touch          on a phone, a tap shows the full-screen button, whose
//                  icon, label and tip follow full screen
//   unplayable     without JavaScript, without WebAssembly, and with a
//                  WebAssembly that refuses the module: the reason on the stage
//   query_values   values in other scripts, markup and long ones, quoted as
//                  typed, as text, cut at a character with an ellipsis
//   announcements  the status region says the title line and the credit
//                  lines as they appear
//   late_timers    every timer fires a second late: still every palette step
//                  of both fades is shown, in order
//   slow_frames    every frame comes late: the same
//
// Every case checks that nothing went to the console as an error and that
// the page asked for nothing but itself. Screenshots go to OUTDIR.
const assert = require('assert');
const {spawnSync} = require('child_process');
const fs = require('fs');
const path = require('path');
const {Browser, evaluate, waitFor} = require('./chromium.js');

const [caseName, pagePath, outDir] = process.argv.slice(2);
const TOOL_MS = 60000;
const RUN_MS = 90000;  // a whole run of about 16 s, late frames and a loaded machine included
const DESKTOP = {width: 960, height: 720, deviceScaleFactor: 1, mobile: false};  // credits blown up x3: 960 x 600
const PHONE = {width: 400, height: 800, deviceScaleFactor: 2, mobile: true};
const ALT = 1, CTRL = 2, META = 4, SHIFT = 8;
const FADE_OUT_SECONDS = 64 / 70.086;  // one palette step a retrace

// --- what is particular to Chromium's DevTools protocol ----------------------
function launch(extraArgs = []) {
  // Sound only after the visitor's click or key, as a desktop browser has it.
  return Browser.launch({extraArgs: ['--autoplay-policy=document-user-activation-required', ...extraArgs]});
}

// A new tab at `url`: `scripts` run before the page's own, `javascript`
// false opens it as a browser with scripts off would.
async function openPage(browser, url, {viewport = DESKTOP, touch = false, javascript = true, scripts = []} = {}) {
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
  page.url = url;
  for (const domain of ['Runtime', 'Log', 'Network', 'Page']) await page.send(`${domain}.enable`);
  await page.send('Emulation.setDeviceMetricsOverride', viewport);
  if (touch) await page.send('Emulation.setTouchEmulationEnabled', {enabled: true, maxTouchPoints: 5});
  if (!javascript) await page.send('Emulation.setScriptExecutionDisabled', {value: true});
  for (const source of scripts) await page.send('Page.addScriptToEvaluateOnNewDocument', {source});
  await page.send('Page.navigate', {url});
  const opened = javascript ? "document.documentElement.dataset.state !== 'loading'" : 'true';
  await waitFor(page, `document.readyState === 'complete' && ${opened}`, TOOL_MS, 'the page to open');
  return page;
}

const KEYS = {
  KeyA: {key: 'a', windowsVirtualKeyCode: 65, text: 'a'},
  KeyR: {key: 'r', windowsVirtualKeyCode: 82, text: 'r'},
  KeyI: {key: 'i', windowsVirtualKeyCode: 73, text: 'i'},
  KeyL: {key: 'l', windowsVirtualKeyCode: 76, text: 'l'},
  Space: {key: ' ', windowsVirtualKeyCode: 32, text: ' '},
  Enter: {key: 'Enter', windowsVirtualKeyCode: 13, text: '\r'},
  Escape: {key: 'Escape', windowsVirtualKeyCode: 27},
  Tab: {key: 'Tab', windowsVirtualKeyCode: 9},
  ArrowLeft: {key: 'ArrowLeft', windowsVirtualKeyCode: 37},
  ArrowRight: {key: 'ArrowRight', windowsVirtualKeyCode: 39},
  F1: {key: 'F1', windowsVirtualKeyCode: 112},
  F5: {key: 'F5', windowsVirtualKeyCode: 116},
  F11: {key: 'F11', windowsVirtualKeyCode: 122},
  F12: {key: 'F12', windowsVirtualKeyCode: 123},
};
async function press(page, code, modifiers = 0) {
  const key = {code, ...KEYS[code]};
  // A key with Ctrl, Alt or Meta types no text.
  const text = modifiers & (ALT | CTRL | META) ? undefined : key.text;
  await page.send('Input.dispatchKeyEvent', {type: text ? 'keyDown' : 'rawKeyDown', modifiers, ...key, text});
  await page.send('Input.dispatchKeyEvent', {type: 'keyUp', modifiers, ...key, text: undefined});
}

async function tap(page, x, y) {
  await page.send('Input.dispatchTouchEvent', {type: 'touchStart', touchPoints: [{x, y}]});
  await page.send('Input.dispatchTouchEvent', {type: 'touchEnd', touchPoints: []});
}

async function screenshot(page, name) {
  const {data} = await page.send('Page.captureScreenshot', {format: 'png'});
  fs.writeFileSync(path.join(outDir, `${name}.png`), Buffer.from(data, 'base64'));
}

// --- around the page ---------------------------------------------------------
function noErrorsAndNoRequests(page) {
  assert.deepStrictEqual(page.seen.errors, [], 'nothing went to the console as an error');
  const leaving = page.seen.requests.filter(url => url !== page.url && !url.startsWith('data:'));
  assert.deepStrictEqual(leaving, [], 'the page asked for nothing but itself');
}

const state = page => evaluate(page, 'dl07.state');
const statusText = page => evaluate(page, "document.getElementById('status').textContent");
const fullScreen = "document.fullscreenElement === document.getElementById('stage')";
const windowed = 'document.fullscreenElement === null';

// Where the run is in its credits: the lines at full red, the hold.
const creditsAtFullRed = `(() => {
  const c = document.getElementById('screen');
  if (c.width !== 960) return false;
  const d = c.getContext('2d').getImageData(336, 216, 288, 72).data;
  for (let i = 0; i < d.length; i += 4) if (d[i] === 255 && d[i + 1] === 0 && d[i + 2] === 0) return true;
  return false;
})()`;

// Whether the element's text is on the stage for anyone to read: laid out
// at a readable size inside the window, on top where it stands, and in a
// colour other than the stage's.
const readableOnStage = selector => `(() => {
  const element = document.querySelector(${JSON.stringify(selector)});
  if (!element) return 'no ' + ${JSON.stringify(selector)};
  const r = element.getBoundingClientRect(), style = getComputedStyle(element);
  const inside = r.left >= 0 && r.top >= 0 && r.right <= innerWidth && r.bottom <= innerHeight;
  if (!inside || r.width < 200 || r.height < 16) return 'laid out at ' + [r.left, r.top, r.width, r.height].join();
  const text = document.createRange();
  text.selectNodeContents(element);
  const line = text.getClientRects()[0];
  if (!line) return 'no line of text';
  const onTop = document.elementFromPoint(line.left + line.width / 2, line.top + line.height / 2);
  if (!element.contains(onTop)) return 'covered by ' + (onTop ? onTop.id || onTop.tagName : 'nothing');
  if (style.visibility !== 'visible' || style.opacity !== '1' || style.color === 'rgb(0, 0, 0)')
    return 'drawn ' + [style.visibility, style.opacity, style.color].join();
  return 'readable';
})()`;

// Records every keydown as the page left it: its listener runs first.
const watchKeys = page => evaluate(page, `window.keysSeen = [],
  addEventListener('keydown', e => keysSeen.push({code: e.code, prevented: e.defaultPrevented})), true`);
async function pressedKeyWasLeftAlone(page, code, modifiers, where) {
  await press(page, code, modifiers);
  const seen = await evaluate(page, 'keysSeen[keysSeen.length - 1]');
  assert.ok(seen && seen.code === code, `${where}: ${code} reached the page`);
  assert.strictEqual(seen.prevented, false, `${where}: ${code} with modifiers ${modifiers} is left to the browser`);
}

// The browser's and the system's: back and forward, reload, the developer
// tools, help, the address bar, moving the focus, a system shortcut.
const BROWSER_KEYS = [['ArrowLeft', ALT], ['ArrowRight', ALT], ['F5', 0], ['KeyR', CTRL], ['F12', 0],
                      ['KeyI', CTRL | SHIFT], ['F1', 0], ['KeyL', CTRL], ['KeyL', META]];

// --- the cases ---------------------------------------------------------------
const cases = {
  async keys(browser) {
    const page = await openPage(browser, `file://${pagePath}?time=00:00:00.00`);
    await watchKeys(page);
    for (const [code, modifiers] of BROWSER_KEYS) {
      await pressedKeyWasLeftAlone(page, code, modifiers, 'start screen');
      assert.strictEqual(await state(page), 'waiting', `${code} with modifiers ${modifiers} starts nothing`);
    }
    // Tab moves the focus to the full-screen button, whose keys press it.
    await pressedKeyWasLeftAlone(page, 'Tab', 0, 'start screen');
    assert.strictEqual(await evaluate(page, 'document.activeElement.id'), 'full-screen', 'Tab focuses the button');
    await press(page, 'Enter');
    await waitFor(page, fullScreen, TOOL_MS, 'full screen on Enter at the button');
    await press(page, 'Space');
    await waitFor(page, windowed, TOOL_MS, 'back on Space at the button');
    await press(page, 'Enter', ALT);
    await waitFor(page, fullScreen, TOOL_MS, 'full screen on Alt+Enter');
    await screenshot(page, 'keys-full-screen');
    await press(page, 'Escape');
    await waitFor(page, windowed, TOOL_MS, 'back on Escape');
    await press(page, 'Escape');
    assert.strictEqual(await state(page), 'waiting', 'neither the button\'s keys nor Escape started the intro');
    await pressedKeyWasLeftAlone(page, 'Tab', SHIFT, 'start screen');
    assert.notStrictEqual(await evaluate(page, 'document.activeElement.id'), 'full-screen', 'Shift+Tab leaves the button');

    // Any other key starts it, and is the intro's.
    await press(page, 'KeyA');
    assert.deepStrictEqual(await evaluate(page, 'keysSeen[keysSeen.length - 1]'), {code: 'KeyA', prevented: true});
    // In the hold, a key that reached the run would end it at once, and the run would be shorter.
    await waitFor(page, creditsAtFullRed, RUN_MS, 'the credits hold');
    const heldRun = await evaluate(page, 'dl07.runSeconds');
    const holdEnds = heldRun - FADE_OUT_SECONDS;
    let inHold = 0;
    const stillHeld = async what => {
      assert.strictEqual(await evaluate(page, 'dl07.runSeconds'), heldRun, `${what} reached the run`);
      if (await evaluate(page, 'dl07.seconds') < holdEnds) ++inHold;
    };
    for (const [code, modifiers] of BROWSER_KEYS) {
      await pressedKeyWasLeftAlone(page, code, modifiers, 'the hold');
      await stillHeld(`${code} with modifiers ${modifiers}`);
    }
    await press(page, 'F11');
    await waitFor(page, fullScreen, TOOL_MS, 'full screen on F11 in the hold');
    await press(page, 'Escape');
    await waitFor(page, windowed, TOOL_MS, 'back on Escape in the hold');
    await stillHeld('Escape in full screen');
    assert.ok(inHold >= 3, `only ${inHold} keys went in during the hold`);

    await waitFor(page, "dl07.state === 'ended'", RUN_MS, 'the end of the run');
    for (const [code, modifiers] of [...BROWSER_KEYS, ['Tab', 0]]) {
      await pressedKeyWasLeftAlone(page, code, modifiers, 'end screen');
      assert.strictEqual(await state(page), 'ended', `${code} with modifiers ${modifiers} starts no new run`);
    }
    await press(page, 'Escape');
    assert.strictEqual(await state(page), 'ended', 'Escape starts no new run');
    noErrorsAndNoRequests(page);
  },

  async touch(browser) {
    const page = await openPage(browser, `file://${pagePath}?time=00:00:00.00`, {viewport: PHONE, touch: true});
    const button = "document.getElementById('full-screen')";
    const shown = `getComputedStyle(${button}).opacity === '1'`;
    const described = `[${button}.getAttribute('aria-label'), ${button}.title, ${button}.querySelector('path').getAttribute('d')]`;
    assert.strictEqual(await evaluate(page, `getComputedStyle(${button}).opacity`), '0', 'the button waits for a pointer');
    const [enterLabel, enterTitle, enterIcon] = await evaluate(page, described);
    assert.deepStrictEqual([enterLabel, enterTitle], ['Full screen', 'Full screen (F11)']);

    await tap(page, PHONE.width / 2, PHONE.height / 2);
    await waitFor(page, "dl07.state === 'playing' && dl07.seconds > 0.5", TOOL_MS, 'a tap to start the intro');
    await waitFor(page, shown, TOOL_MS, 'the full-screen button after a tap');
    assert.strictEqual(await evaluate(page, "getComputedStyle(document.getElementById('stage')).webkitTapHighlightColor"),
                       'rgba(0, 0, 0, 0)', 'a tap does not wash the whole stage in the browser\'s tap colour');
    await screenshot(page, 'touch-button');
    const centre = await evaluate(page, `(() => { const r = ${button}.getBoundingClientRect(); return [r.left + r.width / 2, r.top + r.height / 2]; })()`);
    await tap(page, ...centre);
    await waitFor(page, fullScreen, TOOL_MS, 'full screen on a tap of the button');
    // The page hears of full screen a frame after the browser has gone there.
    await waitFor(page, `${described}[0] === 'Leave full screen'`, TOOL_MS, 'the button to say it leaves full screen')
        .catch(async () => assert.deepStrictEqual(await evaluate(page, described), ['Leave full screen'], 'the button says what it does now'));
    const [leaveLabel, leaveTitle, leaveIcon] = await evaluate(page, described);
    assert.strictEqual(leaveTitle, 'Leave full screen (F11)');
    assert.notStrictEqual(leaveIcon, enterIcon, 'the button shows the icon of leaving');
    await tap(page, PHONE.width / 2, PHONE.height / 4);
    await waitFor(page, shown, TOOL_MS, 'the full-screen button in full screen');
    await screenshot(page, 'touch-full-screen');
    await tap(page, ...centre);
    await waitFor(page, windowed, TOOL_MS, 'back on a second tap');
    await waitFor(page, `${described}[0] === 'Full screen'`, TOOL_MS, 'the button to say it enters full screen');
    assert.deepStrictEqual(await evaluate(page, described), [enterLabel, enterTitle, enterIcon], 'the button is as it was');
    noErrorsAndNoRequests(page);
  },

  async unplayable() {
    const table = [
      {name: 'no-javascript', open: {javascript: false}, selector: '#stage noscript p',
       line: 'The intro needs JavaScript, which this browser has switched off.'},
      {name: 'no-webassembly', args: ['--js-flags=--jitless'], selector: '#status',
       line: 'This browser cannot run the intro: its WebAssembly is switched off or missing'},
      {name: 'refused-module', selector: '#status',
       open: {scripts: ["WebAssembly.instantiate = () => Promise.reject(new WebAssembly.CompileError('refused by this test'))"]},
       line: 'This browser cannot run the intro: refused by this test'},
    ];
    for (const {name, args, open, selector, line} of table) {
      const browser = await launch(args);
      try {
        const page = await openPage(browser, `file://${pagePath}`, open);
        await screenshot(page, name);
        assert.strictEqual(await evaluate(page, `(document.querySelector('${selector}') || {}).textContent`), line, name);
        assert.strictEqual(await evaluate(page, readableOnStage(selector)), 'readable', `${name}: the reason on the stage`);
        if (open && open.javascript === false) {
          assert.strictEqual(await evaluate(page, 'typeof dl07'), 'undefined', `${name}: no script ran`);
        } else {
          assert.strictEqual(await state(page), 'refused', name);
          assert.strictEqual(await evaluate(page, "document.getElementById('full-screen').hidden"), true,
                             `${name}: no button that does nothing`);
        }
        noErrorsAndNoRequests(page);
      } finally {
        await browser.close();
      }
    }
  },

  async query_values(browser) {
    const TIME = ' is not a time of day; use HH:MM:SS.cc, e.g. 00:00:00.00';
    const SPEAKER = ' is not one of its values; use one of: filtered, raw';
    const START = ' is not one of its values; use one of: auto';
    const flag = '\u{1F1EB}\u{1F1F7}';
    const table = [
      ['time', 'été', 'time=été' + TIME],
      ['speaker', '日本語', 'speaker=日本語' + SPEAKER],
      ['start', '<b>now</b>', 'start=<b>now</b>' + START],
      ['time', '<img src=x onerror=title=1>', 'time=<img src=x onerror=title=1>' + TIME],
      ['speaker', 'é'.repeat(60), 'speaker=' + 'é'.repeat(40) + '…' + SPEAKER],
      ['start', 'a'.repeat(39) + 'e\u0301zzz', 'start=' + 'a'.repeat(39) + 'e\u0301…' + START],
      ['time', flag.repeat(41), 'time=' + flag.repeat(40) + '…' + TIME],
    ];
    for (const [name, value, line] of table) {
      const page = await openPage(browser, `file://${pagePath}?${name}=${encodeURIComponent(value)}`);
      assert.strictEqual(await state(page), 'refused', value);
      assert.strictEqual(await statusText(page), line, 'the value as typed');
      assert.strictEqual(await evaluate(page, "document.getElementById('status').childElementCount"), 0, `${value}: text, not markup`);
      assert.strictEqual(await evaluate(page, 'document.title'), 'Dusk Lantern 07', `${value}: nothing in it ran`);
      noErrorsAndNoRequests(page);
      await page.send('Page.close');
    }
    // On the stage, é is its own glyph, not a stand-in for what cannot be drawn.
    const stages = [];
    for (const value of ['é', '?']) {
      const page = await openPage(browser, `file://${pagePath}?time=${encodeURIComponent(value)}`);
      await screenshot(page, `query-${value === '?' ? 'question' : 'e-acute'}`);
      stages.push(await evaluate(page, `(() => {
        const c = document.getElementById('screen');
        return Array.from(c.getContext('2d').getImageData(0, 0, c.width, c.height).data.filter((v, i) => i % 4 === 0)).join('');
      })()`));
      noErrorsAndNoRequests(page);
      await page.send('Page.close');
    }
    assert.notStrictEqual(stages[0], stages[1], 'the stage draws é');
  },

  async announcements(browser) {
    // Each change of the status region, with what the stage showed then.
    const listen = `document.addEventListener('DOMContentLoaded', () => {
      window.announced = [];
      const status = document.getElementById('status');
      new MutationObserver(() => {
        const c = document.getElementById('screen');
        let red = 0;
        if (c.width === 960) {
          const d = c.getContext('2d').getImageData(336, 216, 288, 72).data;
          for (let i = 0; i < d.length; i += 4) if (d[i + 1] === 0 && d[i + 2] === 0) red = Math.max(red, d[i]);
        }
        announced.push({text: status.textContent, seconds: window.dl07 ? dl07.seconds : null, width: c.width, red});
      }).observe(status, {childList: true, characterData: true, subtree: true});
    })`;
    const page = await openPage(browser, `file://${pagePath}?time=00:00:00.00&start=auto`, {scripts: [listen]});
    assert.deepStrictEqual(await evaluate(page, "['role', 'aria-live'].map(a => document.getElementById('status').getAttribute(a))"),
                           ['status', 'polite']);
    await waitFor(page, "document.getElementById('status').textContent === 'Click or press a key to play again'",
                  RUN_MS, 'the run to its end');
    const said = (await evaluate(page, 'announced')).filter(a => a.text !== '');
    console.log(said.map(a => `${JSON.stringify(a.text)} at ${a.seconds} s`).join('\n'));
    assert.deepStrictEqual(said.map(a => a.text), ['\u2219 Dusk Lantern 07 \u2219', 'Art By r4zk\nCoded By NeB',
                                                   'Click or press a key to play again'], 'what the screen says, in order');
    const [title, credits] = said;
    assert.ok(title.seconds < 1, `the title line is said as the title comes up, not at ${title.seconds} s`);
    // The first step of the fade-in lights the lines at red 1 of 63.
    assert.deepStrictEqual([credits.width, credits.red], [960, 4], 'the credit lines are said as they appear');
    noErrorsAndNoRequests(page);
  },

  late_timers: browser => everyFadeStep(browser, `(() => {
    const setTimer = window.setTimeout;
    window.lateTimers = 0;
    window.setTimeout = (callback, ms, ...rest) => (++lateTimers, setTimer(callback, (Number(ms) || 0) + 1000, ...rest));
  })()`),

  slow_frames: browser => everyFadeStep(browser, `(() => {
    const frame = window.requestAnimationFrame.bind(window), cancel = window.cancelAnimationFrame.bind(window);
    const setTimer = window.setTimeout, clearTimer = window.clearTimeout;
    const pending = new Map();
    let last = 0;
    window.lateFrames = 0;
    window.requestAnimationFrame = callback => {
      const id = ++last;
      ++lateFrames;
      pending.set(id, {timer: setTimer(() => pending.set(id, {frame: frame(time => { pending.delete(id); callback(time); })}), 50)});
      return id;
    };
    window.cancelAnimationFrame = id => {
      const late = pending.get(id);
      if (!late) return;
      clearTimer(late.timer);
      cancel(late.frame);
      pending.delete(id);
    };
  })()`),
};

// A whole run under `delay`: the levels of red the page put up on the
// credit lines are every step of the fade-in and of the fade-out, in order.
// The fade-out's last step, to black, lands in the very instant of the mode
// set that ends the run, so no retrace shows it: the blank screen DOS is
// left with follows red 1.
async function everyFadeStep(browser, delay) {
  const record = `(() => {
    window.redLevels = [];
    const put = CanvasRenderingContext2D.prototype.putImageData;
    CanvasRenderingContext2D.prototype.putImageData = function (image, dx, dy, x = 0, y = 0, w = image.width, h = image.height) {
      put.apply(this, arguments);
      if (this.canvas.width !== 960) return;
      let red = 0;
      for (let row = y; row < y + h; ++row)
        for (let i = (row * image.width + x) * 4, end = i + w * 4; i < end; i += 4)
          if (image.data[i + 1] === 0 && image.data[i + 2] === 0) red = Math.max(red, image.data[i]);
      if (redLevels[redLevels.length - 1] !== red) redLevels.push(red);
    };
  })()`;
  const page = await openPage(browser, `file://${pagePath}?time=00:00:00.00&start=auto`, {scripts: [delay, record]});
  await waitFor(page, "dl07.state === 'ended'", RUN_MS, 'the end of the run');
  assert.ok(await evaluate(page, '(window.lateTimers || window.lateFrames) > 0'), 'the page was made late');
  const dacTo8Bit = level => Math.floor((level * 255 + 31) / 63);
  const up = Array.from({length: 64}, (_, level) => dacTo8Bit(level));
  const expected = [...up, ...up.slice(1, -1).reverse()];
  const levels = await evaluate(page, 'redLevels');
  const missing = expected.filter(level => !levels.includes(level));
  assert.deepStrictEqual(levels, expected, `every step of both fades, in order; never shown: ${missing.join(' ')}`);
  assert.strictEqual(await evaluate(page, `(() => {
    const c = document.getElementById('screen');
    return c.width !== 960 && c.getContext('2d').getImageData(0, 0, c.width, c.height).data.every((v, i) => i % 4 === 3 || v === 0);
  })()`), true, 'the blank end screen follows');
  noErrorsAndNoRequests(page);
}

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
  if (caseName === 'unplayable') {
    await run();  // a browser of its own for each way of failing
  } else {
    const browser = await launch();
    try {
      await run(browser);
    } finally {
      await browser.close();
    }
  }
  console.log('PASS');
})().catch(failure => {
  console.log(`FAIL: ${failure.message}`);
  process.exit(1);
});
