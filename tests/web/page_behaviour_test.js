'use strict';
// dl07.html as every visitor meets it, in each browser engine: by keyboard,
// by touch, in a browser that cannot run it, with odd values in its link,
// through a screen reader, on a machine whose timers and frames come late.
//
//   node page_behaviour_test.js ENGINE CASE PAGE MOMENTS_PROGRAM OUTDIR
//
// ENGINE is chromium, firefox or webkit (engines.js); 77 where it, or
// PulseAudio, is missing, or where it cannot be made to do what the case
// needs (it says what). MOMENTS_PROGRAM is dl07_page_moments, which tells
// when the credits' first step of red comes in a run. CASE is one of:
//   keys           the browser's and the system's keys (Alt, Ctrl, Meta,
//                  function keys, Tab) left to the browser on the start
//                  screen, in the credits hold and on the end screen; Enter
//                  and Space press the focused full-screen button; Escape
//                  leaves full screen and starts nothing
//   shift_tab      Shift+Tab is left to the browser too, and takes the focus
//                  off the button again; a key then starts the intro
//   touch          on a phone, a tap shows the full-screen button, whose
//                  icon, label and tip follow full screen
//   unplayable     without JavaScript, without WebAssembly (each switched
//                  off by the engine's own setting), and with a WebAssembly
//                  that refuses the module: the reason on the stage
//   query_values   values in other scripts, markup and long ones, quoted as
//                  typed, as text, cut at a character with an ellipsis
//   announcements  the status region says the title line and the credit
//                  lines as they appear
//   late_timers    every timer fires a second late: still every palette step
//                  of both fades is shown, in order
//   slow_timers    every timer's wait runs a tenth long, as a long one of
//                  Firefox's does: the credits' first step of red is still
//                  shown within a frame or two of its time as heard
//   slow_frames    every frame comes late: every palette step, in order
//
// Every case checks that nothing went to the console as an error and that
// the page asked for nothing but itself. Screenshots go to OUTDIR.
const assert = require('assert');
const {spawnSync} = require('child_process');
const {evaluate, waitFor} = require('./engines.js');
const {TOOL_MS, RUN_MS, VIEWPORT, FADE_OUT_SECONDS, CREDITS_AT_FULL_RED, openPage, state, status, noErrorsAndNoRequests,
       runCase} = require('./page_case.js');

const [engine, caseName, pagePath, momentsProgram, outDir] = process.argv.slice(2);
// A phone's screen: twice the pixels, laid out as a phone lays a page out.
const PHONE = {width: 400, height: 800, deviceScaleFactor: 2, mobile: true};

const fullScreen = "document.fullscreenElement === document.getElementById('stage')";
const windowed = 'document.fullscreenElement === null';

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

// --- keys ----------------------------------------------------------------------
// Records every keydown as the page left it: its listener runs first.
const watchKeys = page => evaluate(page, `window.keysSeen = [],
  addEventListener('keydown', e => keysSeen.push({code: e.code, prevented: e.defaultPrevented})), true`);
const chord = (code, modifiers = {}) => [...Object.keys(modifiers).filter(name => modifiers[name]), code].join('+');
async function pressedKeyWasLeftAlone(page, code, modifiers, where) {
  await page.press(code, modifiers);
  const seen = await evaluate(page, 'keysSeen[keysSeen.length - 1]');
  assert.ok(seen && seen.code === code, `${where}: ${chord(code, modifiers)} reached the page`);
  assert.strictEqual(seen.prevented, false, `${where}: ${chord(code, modifiers)} is left to the browser`);
}

// The browser's and the system's: back and forward, reload, the developer
// tools, help, the address bar, moving the focus, a system shortcut.
const BROWSER_KEYS = [['ArrowLeft', {alt: true}], ['ArrowRight', {alt: true}], ['F5', {}], ['KeyR', {ctrl: true}], ['F12', {}],
                      ['KeyI', {ctrl: true, shift: true}], ['F1', {}], ['KeyL', {ctrl: true}], ['KeyL', {meta: true}]];

// The start screen with the focus on the full-screen button, by Tab.
async function buttonFocused(t) {
  const browser = await t.launch();
  const url = `file://${pagePath}?time=00:00:00.00`;
  const page = await openPage(browser, url);
  await watchKeys(page);
  await pressedKeyWasLeftAlone(page, 'Tab', {}, 'start screen');
  assert.strictEqual(await evaluate(page, 'document.activeElement.id'), 'full-screen', 'Tab focuses the button');
  return {page, url};
}

// --- the run's picture against its clock ---------------------------------------------
// Notes every level of red the page puts up on the credit lines, as it
// changes, with the run's time as heard and the frames gone by (the test's
// own, one a frame, on the browser's frames even where the page's are made
// late) when it was put up. It goes in before what makes the page late.
const RED_LEVELS = `(() => {
  window.redLevels = [];
  window.redShown = [];
  window.frameSeconds = [];
  const frame = window.requestAnimationFrame.bind(window);
  const everyFrame = () => {
    if (window.dl07 && dl07.seconds !== null) frameSeconds.push(dl07.seconds);
    frame(everyFrame);
  };
  frame(everyFrame);
  const put = CanvasRenderingContext2D.prototype.putImageData;
  CanvasRenderingContext2D.prototype.putImageData = function (image, dx, dy, x = 0, y = 0, w = image.width, h = image.height) {
    put.apply(this, arguments);
    if (this.canvas.width !== 960) return;
    let red = 0;
    for (let row = y; row < y + h; ++row)
      for (let i = (row * image.width + x) * 4, end = i + w * 4; i < end; i += 4)
        if (image.data[i + 1] === 0 && image.data[i + 2] === 0) red = Math.max(red, image.data[i]);
    if (redLevels[redLevels.length - 1] === red) return;
    redLevels.push(red);
    redShown.push({red, seconds: dl07.seconds, frames: frameSeconds.length, sound: dl07.sound});
  };
})()`;

// When the credits' first step of red comes in a run, in seconds.
function firstRedSeconds() {
  const answer = spawnSync(momentsProgram, [], {timeout: TOOL_MS, encoding: 'utf8'});
  const found = /\bred ([\d.]+)/.exec(answer.stdout || '');
  if (!found) throw new Error(`${momentsProgram}: ${answer.stderr || answer.error || 'no red'}`);
  return Number(found[1]);
}

// A whole run under `delay`: the levels of red the page put up on the
// credit lines are every step of the fade-in and of the fade-out, in order.
// The fade-out's last step, to black, lands in the very instant of the mode
// set that ends the run, so no retrace shows it: the blank screen DOS is
// left with follows red 1.
async function everyFadeStep(t, delay) {
  const browser = await t.launch();
  const url = `file://${pagePath}?time=00:00:00.00&start=auto`;
  const page = await openPage(browser, url, {preload: `${RED_LEVELS}; ${delay}`});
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
  await noErrorsAndNoRequests(page, [url]);
}

// --- the cases ---------------------------------------------------------------
const cases = {
  async keys(t) {
    const {page, url} = await buttonFocused(t);
    for (const [code, modifiers] of BROWSER_KEYS) {
      await pressedKeyWasLeftAlone(page, code, modifiers, 'start screen');
      assert.strictEqual(await state(page), 'waiting', `${chord(code, modifiers)} starts nothing`);
    }
    // The focused button's keys press it.
    await page.press('Enter');
    await waitFor(page, fullScreen, TOOL_MS, 'full screen on Enter at the button');
    await page.press('Space');
    await waitFor(page, windowed, TOOL_MS, 'back on Space at the button');
    await page.press('Enter', {alt: true});
    await waitFor(page, fullScreen, TOOL_MS, 'full screen on Alt+Enter');
    await t.screenshot(page, 'keys-full-screen');
    await page.press('Escape');
    await waitFor(page, windowed, TOOL_MS, 'back on Escape');
    await page.press('Escape');
    assert.strictEqual(await state(page), 'waiting', 'neither the button\'s keys nor Escape started the intro');

    // Any other key starts it, and is the intro's, the button's focus or not.
    await page.press('KeyA');
    assert.deepStrictEqual(await evaluate(page, 'keysSeen[keysSeen.length - 1]'), {code: 'KeyA', prevented: true});
    assert.strictEqual(await state(page), 'playing', 'a key starts the intro');
    // In the hold, a key that reached the run would end it at once, and the run would be shorter.
    await waitFor(page, CREDITS_AT_FULL_RED, RUN_MS, 'the credits hold');
    const heldRun = await evaluate(page, 'dl07.runSeconds');
    const holdEnds = heldRun - FADE_OUT_SECONDS;
    let inHold = 0;
    const stillHeld = async what => {
      assert.strictEqual(await evaluate(page, 'dl07.runSeconds'), heldRun, `${what} reached the run`);
      if (await evaluate(page, 'dl07.seconds') < holdEnds) ++inHold;
    };
    for (const [code, modifiers] of BROWSER_KEYS) {
      await pressedKeyWasLeftAlone(page, code, modifiers, 'the hold');
      await stillHeld(chord(code, modifiers));
    }
    await page.press('F11');
    await waitFor(page, fullScreen, TOOL_MS, 'full screen on F11 in the hold');
    await page.press('Escape');
    await waitFor(page, windowed, TOOL_MS, 'back on Escape in the hold');
    await stillHeld('Escape in full screen');
    assert.ok(inHold >= 3, `only ${inHold} keys went in during the hold`);

    await waitFor(page, "dl07.state === 'ended'", RUN_MS, 'the end of the run');
    for (const [code, modifiers] of [...BROWSER_KEYS, ['Tab', {}]]) {
      await pressedKeyWasLeftAlone(page, code, modifiers, 'end screen');
      assert.strictEqual(await state(page), 'ended', `${chord(code, modifiers)} starts no new run`);
    }
    await page.press('Escape');
    assert.strictEqual(await state(page), 'ended', 'Escape starts no new run');
    await noErrorsAndNoRequests(page, [url]);
  },

  async shift_tab(t) {
    const {page, url} = await buttonFocused(t);
    await pressedKeyWasLeftAlone(page, 'Tab', {shift: true}, 'start screen');
    assert.notStrictEqual(await evaluate(page, 'document.activeElement.id'), 'full-screen', 'Shift+Tab leaves the button');
    assert.strictEqual(await state(page), 'waiting', 'Shift+Tab starts nothing');
    await page.press('KeyA');
    assert.deepStrictEqual(await evaluate(page, 'keysSeen[keysSeen.length - 1]'), {code: 'KeyA', prevented: true});
    assert.strictEqual(await state(page), 'playing', 'a key starts the intro');
    await noErrorsAndNoRequests(page, [url]);
  },

  async touch(t) {
    const browser = await t.launch({touch: true, width: PHONE.width, height: PHONE.height});
    const url = `file://${pagePath}?time=00:00:00.00`;
    const page = await openPage(browser, url, {viewport: PHONE});
    const button = "document.getElementById('full-screen')";
    const shown = `getComputedStyle(${button}).opacity === '1'`;
    const described = `[${button}.getAttribute('aria-label'), ${button}.title, ${button}.querySelector('path').getAttribute('d')]`;
    assert.strictEqual(await evaluate(page, `getComputedStyle(${button}).opacity`), '0', 'the button waits for a pointer');
    const [enterLabel, enterTitle, enterIcon] = await evaluate(page, described);
    assert.deepStrictEqual([enterLabel, enterTitle], ['Full screen', 'Full screen (F11)']);

    await page.tap(PHONE.width / 2, PHONE.height / 2);
    await waitFor(page, "dl07.state === 'playing' && dl07.seconds > 0.5", TOOL_MS, 'a tap to start the intro');
    await waitFor(page, shown, TOOL_MS, 'the full-screen button after a tap');
    // An engine that knows no tap colour washes nothing in one.
    const tapColour = await evaluate(page, "getComputedStyle(document.getElementById('stage')).webkitTapHighlightColor");
    if (tapColour === undefined) console.log(`${engine} has no tap highlight colour`);
    else assert.strictEqual(tapColour, 'rgba(0, 0, 0, 0)', 'a tap does not wash the whole stage in the browser\'s tap colour');
    await t.screenshot(page, 'touch-button');
    const centre = `(() => { const r = ${button}.getBoundingClientRect(); return [r.left + r.width / 2, r.top + r.height / 2]; })()`;
    await page.tap(...await evaluate(page, centre));
    await waitFor(page, fullScreen, TOOL_MS, 'full screen on a tap of the button');
    // The page hears of full screen a frame after the browser has gone there.
    await waitFor(page, `${described}[0] === 'Leave full screen'`, TOOL_MS, 'the button to say it leaves full screen')
        .catch(async () => assert.deepStrictEqual(await evaluate(page, described), ['Leave full screen'], 'the button says what it does now'));
    const [leaveLabel, leaveTitle, leaveIcon] = await evaluate(page, described);
    assert.strictEqual(leaveLabel, 'Leave full screen');
    assert.strictEqual(leaveTitle, 'Leave full screen (F11)');
    assert.notStrictEqual(leaveIcon, enterIcon, 'the button shows the icon of leaving');
    await page.tap(PHONE.width / 2, PHONE.height / 4);
    await waitFor(page, shown, TOOL_MS, 'the full-screen button in full screen');
    await t.screenshot(page, 'touch-full-screen');
    await page.tap(...await evaluate(page, centre));
    await waitFor(page, windowed, TOOL_MS, 'back on a second tap');
    await waitFor(page, `${described}[0] === 'Full screen'`, TOOL_MS, 'the button to say it enters full screen');
    assert.deepStrictEqual(await evaluate(page, described), [enterLabel, enterTitle, enterIcon], 'the button is as it was');
    await noErrorsAndNoRequests(page, [url]);
  },

  // A browser of its own for each way of failing.
  async unplayable(t) {
    const table = [
      {name: 'no-javascript', browser: {javascript: false}, selector: '#stage noscript p',
       line: 'The intro needs JavaScript, which this browser has switched off.'},
      {name: 'no-webassembly', browser: {webassembly: false}, selector: '#status',
       line: 'This browser cannot run the intro: its WebAssembly is switched off or missing'},
      {name: 'refused-module', selector: '#status',
       preload: "WebAssembly.instantiate = () => Promise.reject(new WebAssembly.CompileError('refused by this test'))",
       line: 'This browser cannot run the intro: refused by this test'},
    ];
    for (const {name, browser: options = {}, preload = null, selector, line} of table) {
      const browser = await t.launch(options);
      const url = `file://${pagePath}`;
      const page = await openPage(browser, url, {preload});
      await t.screenshot(page, name);
      assert.strictEqual(await evaluate(page, `(document.querySelector('${selector}') || {}).textContent`), line, name);
      assert.strictEqual(await evaluate(page, readableOnStage(selector)), 'readable', `${name}: the reason on the stage`);
      if (options.javascript === false) {
        assert.deepStrictEqual(await evaluate(page, '[typeof dl07, document.documentElement.dataset.state]'),
                               ['undefined', 'loading'], `${name}: no script ran`);
      } else {
        assert.strictEqual(await state(page), 'refused', name);
        assert.strictEqual(await evaluate(page, "document.getElementById('full-screen').hidden"), true,
                           `${name}: no button that does nothing`);
      }
      await noErrorsAndNoRequests(page, [url]);
      await t.close(browser);
    }
  },

  async query_values(t) {
    const browser = await t.launch();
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
      const url = `file://${pagePath}?${name}=${encodeURIComponent(value)}`;
      const page = await openPage(browser, url);
      assert.strictEqual(await state(page), 'refused', value);
      assert.strictEqual(await status(page), line, 'the value as typed');
      assert.strictEqual(await evaluate(page, "document.getElementById('status').childElementCount"), 0, `${value}: text, not markup`);
      assert.strictEqual(await evaluate(page, 'document.title'), 'Dusk Lantern 07', `${value}: nothing in it ran`);
      await noErrorsAndNoRequests(page, [url]);
      await page.close();
    }
    // On the stage, é is its own glyph, not a stand-in for what cannot be drawn.
    const stages = [];
    for (const value of ['é', '?']) {
      const url = `file://${pagePath}?time=${encodeURIComponent(value)}`;
      const page = await openPage(browser, url);
      await t.screenshot(page, `query-${value === '?' ? 'question' : 'e-acute'}`);
      stages.push(await evaluate(page, `(() => {
        const c = document.getElementById('screen');
        return Array.from(c.getContext('2d').getImageData(0, 0, c.width, c.height).data.filter((v, i) => i % 4 === 0)).join('');
      })()`));
      await noErrorsAndNoRequests(page, [url]);
      await page.close();
    }
    assert.notStrictEqual(stages[0], stages[1], 'the stage draws é');
  },

  async announcements(t) {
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
    const browser = await t.launch();
    const url = `file://${pagePath}?time=00:00:00.00&start=auto`;
    const page = await openPage(browser, url, {preload: listen});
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
    await noErrorsAndNoRequests(page, [url]);
  },

  late_timers: t => everyFadeStep(t, `(() => {
    const setTimer = window.setTimeout;
    window.lateTimers = 0;
    window.setTimeout = (callback, ms, ...rest) => (++lateTimers, setTimer(callback, (Number(ms) || 0) + 1000, ...rest));
  })()`),

  // The sound plays (a click starts the run), so that the run's time as
  // heard is the audio clock's; a frame of the test's own counts the frames
  // that went by between the moment the red was due and its showing.
  async slow_timers(t) {
    const due = firstRedSeconds();
    const slow = `(() => {
      const setTimer = window.setTimeout;
      window.slowTimers = 0;
      window.setTimeout = (callback, ms, ...rest) => (++slowTimers, setTimer(callback, (Number(ms) || 0) * 1.1, ...rest));
    })()`;
    const browser = await t.launch();
    const url = `file://${pagePath}?time=00:00:00.00`;
    const page = await openPage(browser, url, {preload: `${RED_LEVELS}; ${slow}`});
    await page.click(VIEWPORT.width / 2, VIEWPORT.height / 2);
    await waitFor(page, 'redShown.some(shown => shown.red > 0)', RUN_MS, "the credits' first step of red");
    const shown = await evaluate(page, 'redShown.find(shown => shown.red > 0)');
    const framesSinceDue = (await evaluate(page, 'frameSeconds')).slice(0, shown.frames).filter(seconds => seconds >= due).length;
    const timers = await evaluate(page, 'slowTimers');
    console.log(`the first red, due at ${due.toFixed(3)} s, shown at ${shown.seconds.toFixed(3)} s as heard, ` +
                `${framesSinceDue} frames after it was due; ${timers} timers slowed`);
    assert.ok(timers > 0, 'the page\'s timers were slowed');
    assert.ok(shown.seconds >= due, `the red is not shown before its time: at ${shown.seconds} s`);
    assert.ok(framesSinceDue <= 2, `the red is shown ${framesSinceDue} frames, ${((shown.seconds - due) * 1000).toFixed(0)} ms, ` +
              'after it was due');
    assert.strictEqual(shown.sound, 'playing', 'the run\'s time was the audio clock\'s');
    await noErrorsAndNoRequests(page, [url]);
  },

  slow_frames: t => everyFadeStep(t, `(() => {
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

runCase(cases, {engine, caseName, outDir});
