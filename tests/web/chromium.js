'use strict';
// Headless Chromium driven through its DevTools protocol over a pipe: no
// WebSocket and no npm package needed. Every call has a timeout, and the
// browser's profile is a fresh folder that goes with it. `newPage` gives a
// tab to drive with DevTools calls; `open` gives one with the calls every
// engine's page has (see engines.js).
const fs = require('fs');

const {scratchFolder, withTimeout, spawnTied, waitFor} = require('./engine_common.js');

const STARTUP_MS = 60000;
const CALL_MS = 30000;

class Browser {
  static async launch({width = 960, height = 720, extraArgs = [], env = {}} = {}) {
    const profile = scratchFolder('dl07-chromium-');
    const args = ['--headless', '--disable-gpu', '--no-first-run', '--disable-background-networking',
                  '--disable-component-update', '--disable-sync', '--no-default-browser-check',
                  `--user-data-dir=${profile}`, '--remote-debugging-pipe', `--window-size=${width},${height}`,
                  ...extraArgs, 'about:blank'];
    // Chromium refuses to run as root inside its sandbox.
    if (process.getuid && process.getuid() === 0) args.unshift('--no-sandbox');
    const child = spawnTied('chromium', args, {stdio: ['ignore', 'ignore', 'pipe', 'pipe', 'pipe'], env: {...process.env, ...env}});
    const browser = new Browser(child, profile);
    await withTimeout(browser.send('Target.getTargets'), STARTUP_MS, 'Chromium start-up');
    return browser;
  }

  constructor(child, profile) {
    this.child = child;
    this.profile = profile;
    this.nextId = 1;
    this.pending = new Map();
    this.listeners = [];
    this.stderr = '';
    this.exited = new Promise(resolve => child.on('exit', resolve));
    child.stderr.on('data', chunk => { this.stderr = (this.stderr + chunk).slice(-4000); });
    let buffer = '';
    child.stdio[4].on('data', chunk => {
      buffer += chunk.toString('utf8');
      let end;
      while ((end = buffer.indexOf('\0')) >= 0) {
        const message = JSON.parse(buffer.slice(0, end));
        buffer = buffer.slice(end + 1);
        this.dispatch(message);
      }
    });
    child.on('exit', code => {
      for (const {reject} of this.pending.values()) reject(new Error(`Chromium ended (${code}): ${this.stderr}`));
      this.pending.clear();
    });
  }

  dispatch(message) {
    if (message.id !== undefined) {
      const call = this.pending.get(message.id);
      if (!call) return;
      this.pending.delete(message.id);
      if (message.error) call.reject(new Error(`${call.method}: ${message.error.message}`));
      else call.resolve(message.result);
      return;
    }
    for (const listener of this.listeners) listener(message);
  }

  send(method, params = {}, sessionId = undefined, ms = CALL_MS) {
    const id = this.nextId++;
    const message = {id, method, params};
    if (sessionId) message.sessionId = sessionId;
    const answer = new Promise((resolve, reject) => this.pending.set(id, {resolve, reject, method}));
    this.child.stdio[3].write(JSON.stringify(message) + '\0');
    return withTimeout(answer, ms, method);
  }

  on(listener) { this.listeners.push(listener); }

  // A new tab with its own session; `events` gets every event of that tab.
  async newPage(events) {
    const {targetId} = await this.send('Target.createTarget', {url: 'about:blank'});
    const {sessionId} = await this.send('Target.attachToTarget', {targetId, flatten: true});
    this.on(message => { if (message.sessionId === sessionId) events(message.method, message.params); });
    const page = {
      sessionId,
      send: (method, params, ms) => this.send(method, params, sessionId, ms),
    };
    return page;
  }

  // A new tab with the calls every engine's page has; it notes its
  // exceptions, console errors and requests.
  async open(url, {viewport = null, preload = null, timezone = null, touch = false, javascript = true} = {}) {
    const seen = {errors: [], requests: []};
    const page = new ChromiumPage(await this.newPage((method, params) => {
      if (method === 'Runtime.exceptionThrown') seen.errors.push(params.exceptionDetails.exception ?
          params.exceptionDetails.exception.description : params.exceptionDetails.text);
      if (method === 'Runtime.consoleAPICalled' && (params.type === 'error' || params.type === 'assert'))
        seen.errors.push(`console.${params.type}: ${params.args.map(a => a.value || a.description).join(' ')}`);
      if (method === 'Log.entryAdded' && params.entry.level === 'error') seen.errors.push(`log: ${params.entry.text}`);
      if (method === 'Network.requestWillBeSent') seen.requests.push(params.request.url);
    }), seen, touch);
    for (const domain of ['Runtime', 'Log', 'Network', 'Page']) await page.send(`${domain}.enable`);
    if (timezone) await page.send('Emulation.setTimezoneOverride', {timezoneId: timezone});
    if (page.touch) await page.send('Emulation.setTouchEmulationEnabled', {enabled: true, maxTouchPoints: 5});
    if (!javascript) await page.send('Emulation.setScriptExecutionDisabled', {value: true});
    await page.setViewport(viewport || {width: 960, height: 720});
    if (preload) await page.send('Page.addScriptToEvaluateOnNewDocument', {source: `(() => { ${preload} })()`});
    if (url) await page.navigate(url);
    return page;
  }

  async close() {
    try {
      await withTimeout(this.send('Browser.close'), 10000, 'Browser.close');
    } catch (failure) {
      this.child.kill('SIGKILL');
    }
    await withTimeout(this.exited, 10000, 'Chromium exit').catch(() => this.child.kill('SIGKILL'));
    fs.rmSync(this.profile, {recursive: true, force: true});
  }
}

// Evaluates an expression in the page and returns its value (awaited).
async function evaluate(page, expression, ms = CALL_MS) {
  const result = await page.send('Runtime.evaluate', {expression, awaitPromise: true, returnByValue: true}, ms);
  if (result.exceptionDetails) {
    const details = result.exceptionDetails;
    throw new Error(`in the page: ${details.exception ? details.exception.description : details.text}`);
  }
  return result.result.value;
}

// Key events as DevTools sends them, for the keys the tests press, by the
// key's code.
const KEYS = {
  KeyA: {key: 'a', windowsVirtualKeyCode: 65, text: 'a'},
  KeyI: {key: 'i', windowsVirtualKeyCode: 73, text: 'i'},
  KeyL: {key: 'l', windowsVirtualKeyCode: 76, text: 'l'},
  KeyR: {key: 'r', windowsVirtualKeyCode: 82, text: 'r'},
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
// The modifiers a press may hold, in the order they go down, each with
// its key and its bit of DevTools' modifiers.
const MODIFIERS = {
  ctrl: {bit: 2, key: 'Control', code: 'ControlLeft', windowsVirtualKeyCode: 17},
  alt: {bit: 1, key: 'Alt', code: 'AltLeft', windowsVirtualKeyCode: 18},
  shift: {bit: 8, key: 'Shift', code: 'ShiftLeft', windowsVirtualKeyCode: 16},
  meta: {bit: 4, key: 'Meta', code: 'MetaLeft', windowsVirtualKeyCode: 91},
};

class ChromiumPage {
  constructor(tab, seen, touch) {
    this.sessionId = tab.sessionId;
    this.send = tab.send;
    this.seen = seen;
    this.touch = touch;
  }

  async navigate(url) {
    await this.send('Page.navigate', {url});
    await waitFor(this, "document.readyState === 'complete'", CALL_MS * 2, `${url} to load`);
  }

  evaluate(expression, ms) { return evaluate(this, expression, ms); }

  async click(x, y) {
    for (const type of ['mousePressed', 'mouseReleased'])
      await this.send('Input.dispatchMouseEvent', {type, x, y, button: 'left', clickCount: 1});
  }

  async tap(x, y) {
    await this.send('Input.dispatchTouchEvent', {type: 'touchStart', touchPoints: [{x, y}]});
    await this.send('Input.dispatchTouchEvent', {type: 'touchEnd', touchPoints: []});
  }

  // As a keyboard has it: the modifiers go down first, each a key of its
  // own, and come up last, in the other order.
  async press(name, held = {}) {
    if (!KEYS[name]) throw new Error(`no key ${name}`);
    const key = {code: name, ...KEYS[name]};
    const down = Object.keys(MODIFIERS).filter(modifier => held[modifier]).map(modifier => MODIFIERS[modifier]);
    let modifiers = 0;
    for (const {bit, ...modifier} of down) {
      modifiers |= bit;
      await this.send('Input.dispatchKeyEvent', {type: 'rawKeyDown', modifiers, ...modifier});
    }
    // A key with Ctrl, Alt or Meta types no text.
    const text = held.alt || held.ctrl || held.meta ? undefined : key.text;
    await this.send('Input.dispatchKeyEvent', {type: text ? 'keyDown' : 'rawKeyDown', modifiers, ...key, text});
    await this.send('Input.dispatchKeyEvent', {type: 'keyUp', modifiers, ...key, text: undefined});
    for (const {bit, ...modifier} of down.reverse()) {
      modifiers &= ~bit;
      await this.send('Input.dispatchKeyEvent', {type: 'keyUp', modifiers, ...modifier});
    }
  }

  // `mobile`: laid out as a phone lays a page out (DevTools' own; the other
  // engines have a phone's screen from its touch input and its size alone).
  async setViewport({width, height, deviceScaleFactor = 1, mobile = false}) {
    await this.send('Emulation.setDeviceMetricsOverride', {width, height, deviceScaleFactor, mobile});
  }

  async screenshot() {
    const {data} = await this.send('Page.captureScreenshot', {format: 'png'});
    return Buffer.from(data, 'base64');
  }

  async errors() { return this.seen.errors; }
  // The tab's own requests, as the protocol tells them; the proxy also
  // hears the browser's own (updates, time), which are not the page's.
  async requests() { return this.seen.requests; }
  async close() { await this.send('Page.close').catch(() => {}); }
}

module.exports = {Browser};
