'use strict';
// What every case of the page's tests shares: a browser of engines.js's for
// each case, with a PulseAudio daemon of the test's own as its sound device
// and a refusing proxy for anything that would leave the machine; the page
// opened and settled; what its canvas holds; the watch on its console and
// its requests; and the ending: PASS, FAIL with the stack, or skipped (77)
// with the reason, where the engine or PulseAudio is missing or the engine
// cannot be made to do what the case needs (Unsupported).
//
//   runCase(cases, {engine, caseName, outDir})
//     cases[caseName](t) runs with t, a TestRun:
//       t.launch(options)    a browser (engines.js's launch), closed at the end
//       t.close(browser)     closed now
//       t.pulse              the sound daemon, once a browser has started
//       t.screenshot(page, name)   the viewport into OUTDIR/name.png, to look at
const assert = require('assert');
const fs = require('fs');
const path = require('path');
const {missing, launch, evaluate, waitFor, Unsupported} = require('./engines.js');
const {useScratch} = require('./engine_common.js');
const {Pulse, installed: pulseInstalled} = require('./pulse.js');
const {refusingProxy} = require('./refusing_proxy.js');

const TOOL_MS = 60000;
const RUN_MS = 90000;                        // a whole run of about 16 s, late frames and a loaded machine included
const VIEWPORT = {width: 960, height: 720};  // the stage: title x1 (720x400), credits x3 (960x600)
const FADE_OUT_SECONDS = 64 / 70.086;        // one palette step a retrace

// A new tab at `url`, once the page has settled: loaded, and past its
// loading state where its scripts run.
async function openPage(browser, url, {viewport = VIEWPORT, preload = null} = {}) {
  const page = await browser.open(url, {viewport, preload});
  const settled = browser.javascript === false ? 'true' : "document.documentElement.dataset.state !== 'loading'";
  await waitFor(page, `document.readyState === 'complete' && ${settled}`, TOOL_MS, 'the page to open');
  return page;
}

// Bytes carried out of a page as base64 text: a function's source, for the
// scripts a test runs in the page.
const BASE64_OF = `bytes => {
  let text = '';
  for (let i = 0; i < bytes.length; i += 0x8000) text += String.fromCharCode.apply(null, bytes.subarray(i, i + 0x8000));
  return btoa(text);
}`;

// The canvas's pixels, exactly as the page put them there.
async function canvasPixels(page, documentOf = 'document') {
  const grabbed = await evaluate(page, `(() => {
    const canvas = ${documentOf}.getElementById('screen');
    const data = canvas.getContext('2d').getImageData(0, 0, canvas.width, canvas.height).data;
    return {width: canvas.width, height: canvas.height, data: (${BASE64_OF})(data)};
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

// Where the run is in its credits: the lines at full red, the hold.
const CREDITS_AT_FULL_RED = `(() => {
  const c = document.getElementById('screen');
  if (c.width !== 960) return false;
  const d = c.getContext('2d').getImageData(336, 216, 288, 72).data;
  for (let i = 0; i < d.length; i += 4) if (d[i] === 255 && d[i + 1] === 0 && d[i + 2] === 0) return true;
  return false;
})()`;

const state = page => evaluate(page, 'dl07.state');
const status = (page, documentOf = 'document') => evaluate(page, `${documentOf}.getElementById('status').textContent`);

// `allowed`: the addresses the page may ask for (itself); data: URLs are its
// own. A console that the engine cannot read (WebKitGTK's, where the page's
// scripts are off and nothing in it could write there) is said to be so.
async function noErrorsAndNoRequests(page, allowed) {
  const errors = await page.errors().catch(failure => {
    if (!(failure instanceof Unsupported)) throw failure;
    console.log(`the console is not read: ${failure.message}`);
    return [];
  });
  assert.deepStrictEqual(errors, [], 'nothing went to the console as an error');
  const leaving = (await page.requests()).filter(url => !allowed.includes(url) && !url.startsWith('data:'));
  assert.deepStrictEqual(leaving, [], 'the page asked for nothing but itself');
}
// Every browser a case starts gets the test's own PulseAudio as its sound
// device and the test's refusing proxy for anything that would leave the
// machine, and is closed at the end, as the daemon and the proxy are.
class TestRun {
  constructor(engine, outDir) {
    this.engine = engine;
    this.outDir = outDir;
    this.browsers = [];
    this.pulse = null;
    this.proxy = null;
  }

  async launch(options = {}) {
    if (!this.pulse) this.pulse = await Pulse.start();
    if (!this.proxy) this.proxy = await refusingProxy();
    const browser = await launch(this.engine, {...options, proxy: this.proxy,
                                               env: {...(options.env || {}), PULSE_SERVER: this.pulse.server}});
    this.browsers.push(browser);
    return browser;
  }

  async close(browser) {
    this.browsers = this.browsers.filter(other => other !== browser);
    await browser.close();
  }

  async screenshot(page, name) {
    fs.writeFileSync(path.join(this.outDir, `${name}.png`), await page.screenshot());
  }

  async end() {
    for (const browser of this.browsers.reverse()) await browser.close().catch(() => {});
    if (this.proxy) await this.proxy.close();
    if (this.pulse) await this.pulse.stop();
  }
}

function skip(why) {
  console.log(`skipped: ${why}`);
  process.exit(77);
}

function runCase(cases, {engine, caseName, outDir}) {
  (async () => {
    const absent = missing(engine) || (pulseInstalled() ? null : 'PulseAudio (pulseaudio, pulseaudio-utils) is not installed');
    if (absent) skip(`${absent} (scripts/setup installs it)`);
    const run = cases[caseName];
    if (!run) throw new Error(`no case ${caseName}; cases: ${Object.keys(cases).join(', ')}`);
    fs.mkdirSync(outDir, {recursive: true});
    // The browsers' profiles, the display's and the sound daemon's folders go
    // under the case's own folder, which the next run clears: a test killed
    // outright (its programs die with it) leaves nothing elsewhere.
    const scratch = path.join(outDir, 'scratch');
    fs.rmSync(scratch, {recursive: true, force: true});
    fs.mkdirSync(scratch);
    useScratch(scratch);
    const t = new TestRun(engine, outDir);
    let unsupported = null;
    try {
      await run(t);
    } catch (failure) {
      if (!(failure instanceof Unsupported)) throw failure;
      unsupported = failure;
    } finally {
      await t.end();
    }
    if (unsupported) skip(`${engine}: ${unsupported.message}`);
    console.log('PASS');
  })().catch(failure => {
    console.log(`FAIL: ${failure.stack || failure.message}`);
    process.exit(1);
  });
}

module.exports = {BASE64_OF, TOOL_MS, RUN_MS, VIEWPORT, FADE_OUT_SECONDS, CREDITS_AT_FULL_RED, openPage, canvasPixels, countColour, colours,
                  state, status, noErrorsAndNoRequests, runCase};
