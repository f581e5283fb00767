'use strict';
// The three browser engines behind one set of calls, so that every page
// test runs the same in each: Blink (Debian's chromium, DevTools protocol),
// Gecko (firefox-esr, WebDriver BiDi) and WebKit (WebKitGTK's MiniBrowser,
// WebDriver classic through WebKitWebDriver).
//
//   const browser = await launch('firefox', {autoplay, touch, timezone, env, scale, proxy, javascript, webassembly});
//   const page = await browser.open(url, {viewport, preload});
//   await page.evaluate(expression)   the awaited value, carried as JSON
//   await page.click(x, y); await page.tap(x, y); await page.press('F11', {alt, ctrl, meta, shift})
//   await page.setViewport({width, height, deviceScaleFactor, mobile})
//   await page.screenshot()           the viewport as PNG bytes
//   await page.errors(); await page.requests(); await page.close()
//
// autoplay: 'gesture' (sound only after a click, a tap or a key, as a
// desktop browser has it) or 'allowed'. proxy: a refusing_proxy.js, where
// every request that would leave the machine goes. touch: the screen is a touch screen
// (a coarse primary pointer, touch input). javascript, webassembly: false
// for a browser that has them switched off, each by the engine's own
// setting. A call that one engine cannot be made to do throws Unsupported,
// which says why.
const {Browser: ChromiumBrowser} = require('./chromium.js');
const {FirefoxBrowser} = require('./firefox.js');
const {WebKitBrowser, missing: webkitMissing} = require('./webkit.js');
const {hasCommand, evaluate, waitFor, withTimeout, Unsupported} = require('./engine_common.js');

const ENGINES = ['chromium', 'firefox', 'webkit'];


// Why an engine cannot run here, or null.
function missing(engine) {
  if (engine === 'chromium') return hasCommand('chromium') ? null : 'chromium is not installed';
  if (engine === 'firefox') return hasCommand('firefox-esr') ? null : 'firefox-esr is not installed';
  if (engine === 'webkit') return webkitMissing();
  return `no engine ${engine}; engines: ${ENGINES.join(', ')}`;
}

async function launch(engine, {width = 960, height = 720, autoplay = 'gesture', touch = false, timezone = null, env = {},
                               scale = 1, proxy = null, javascript = true, webassembly = true} = {}) {
  const zoned = timezone ? {...env, TZ: timezone} : env;
  if (engine === 'chromium') {
    // Chromium asks its own loopback directly, past the proxy. V8 without
    // its compilers has no WebAssembly.
    const browser = await ChromiumBrowser.launch({width, height, env, extraArgs: [
      `--autoplay-policy=${autoplay === 'allowed' ? 'no-user-gesture-required' : 'document-user-activation-required'}`,
      ...(proxy ? [`--proxy-server=${proxy.url}`] : []), ...(webassembly ? [] : ['--js-flags=--jitless'])]});
    const open = browser.open.bind(browser);
    // Chromium's zone, touch screen and scripts are set for each tab.
    browser.open = (url, options = {}) => open(url, {timezone, touch, javascript, ...options});
    browser.javascript = javascript;
    return browser;
  }
  const options = {width, height, autoplay, touch, env: zoned, proxy, javascript, webassembly};
  if (engine === 'firefox') return FirefoxBrowser.launch(options);
  if (engine === 'webkit') return WebKitBrowser.launch({...options, scale});
  throw new Error(missing(engine));
}

module.exports = {ENGINES, missing, launch, evaluate, waitFor, withTimeout, Unsupported};
