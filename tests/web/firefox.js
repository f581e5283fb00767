'use strict';
// Headless Firefox ESR driven over WebDriver BiDi, the W3C protocol it
// speaks natively: its own remote agent on a port the system chooses, our
// own small client over a WebSocket (as chromium.js is a small CDP client).
// No npm package and no driver binary: nothing here can download a browser.
// The profile is a fresh folder that goes with the browser.
const fs = require('fs');
const path = require('path');
const {WebSocketClient} = require('./websocket.js');
const {scratchFolder, withTimeout, spawnTied, keyActions, valueOfJson, jsonOf, jsonNowOf} = require('./engine_common.js');

const STARTUP_MS = 60000;
const CALL_MS = 30000;

// What a visitor's desktop Firefox does, pinned so that the tests do not
// depend on the defaults of a version: sound only after a click or a key
// (Web Audio too), and no update, telemetry or first-run page of its own;
// and for a browser that has them off, scripts or WebAssembly.
function preferences({autoplay, touch, proxy, javascript = true, webassembly = true}) {
  const prefs = {
    'media.autoplay.default': autoplay === 'allowed' ? 0 : 1,
    'media.autoplay.blocking_policy': 0,
    'media.autoplay.block-webaudio': autoplay !== 'allowed',
    'app.update.auto': false,
    'app.update.enabled': false,
    'browser.shell.checkDefaultBrowser': false,
    'browser.startup.homepage_override.mstone': 'ignore',
    'datareporting.policy.dataSubmissionEnabled': false,
    'toolkit.telemetry.reportingpolicy.firstRun': false,
    'full-screen-api.transition-duration.enter': '0 0',
    'full-screen-api.transition-duration.leave': '0 0',
    'full-screen-api.warning.timeout': 0,
  };
  if (!javascript) prefs['javascript.enabled'] = false;
  if (!webassembly) prefs['javascript.options.wasm'] = false;
  // Every request that would leave the machine goes to the test's proxy.
  if (proxy) Object.assign(prefs, {'network.proxy.type': 1, 'network.proxy.http': '127.0.0.1', 'network.proxy.http_port': proxy.port,
                                   'network.proxy.ssl': '127.0.0.1', 'network.proxy.ssl_port': proxy.port});
  // A touch screen as a phone has one: touch events, and a coarse pointer
  // as the primary one (the bits: 1 coarse, 2 fine, 4 hover).
  if (touch) Object.assign(prefs, {'dom.w3c_touch_events.enabled': 1, 'ui.primaryPointerCapabilities': 1,
                                   'ui.allPointerCapabilities': 1});
  return Object.entries(prefs).map(([name, value]) => `user_pref(${JSON.stringify(name)}, ${JSON.stringify(value)});\n`).join('');
}

class FirefoxBrowser {
  static async launch({width = 960, height = 720, autoplay = 'gesture', touch = false, env = {}, proxy = null, javascript = true,
                       webassembly = true} = {}) {
    const profile = scratchFolder('dl07-firefox-');
    fs.writeFileSync(path.join(profile, 'user.js'), preferences({autoplay, touch, proxy, javascript, webassembly}));
    // A touch screen is a phone's, which the browser fills: the headless
    // screen is the window's size, and full screen no larger.
    const screen = touch ? {MOZ_HEADLESS_WIDTH: String(width), MOZ_HEADLESS_HEIGHT: String(height)} : {};
    const child = spawnTied('firefox-esr', ['--headless', '--no-remote', '--profile', profile, '--remote-debugging-port=0',
                                        `--window-size=${width},${height}`, 'about:blank'],
                        {stdio: ['ignore', 'ignore', 'pipe'], env: {...process.env, MOZ_CRASHREPORTER_DISABLE: '1', ...screen, ...env}});
    const browser = new FirefoxBrowser(child, profile);
    browser.javascript = javascript;
    try {
      const url = await withTimeout(browser.listening, STARTUP_MS, 'Firefox start-up');
      browser.socket = await withTimeout(WebSocketClient.connect(`${url}/session`, text => browser.dispatch(JSON.parse(text)),
                                                                 reason => browser.lost(reason)), STARTUP_MS, 'the BiDi connection');
      await browser.send('session.new', {capabilities: {alwaysMatch: {acceptInsecureCerts: false}}}, STARTUP_MS);
      await browser.send('session.subscribe', {events: ['browsingContext.contextCreated', 'log.entryAdded',
                                                        'network.beforeRequestSent']});
    } catch (failure) {
      await browser.close();
      throw failure;
    }
    return browser;
  }

  constructor(child, profile) {
    this.child = child;
    this.profile = profile;
    this.nextId = 1;
    this.pending = new Map();
    this.pages = new Map();    // top-level context -> its page
    this.parents = new Map();  // context -> the context that holds it
    this.stderr = '';
    this.exited = new Promise(resolve => child.on('exit', resolve));
    this.listening = new Promise((resolve, reject) => {
      child.stderr.on('data', chunk => {
        this.stderr = (this.stderr + chunk).slice(-4000);
        const found = /WebDriver BiDi listening on (ws:\/\/[\d.:]+)/.exec(this.stderr);
        if (found) resolve(found[1]);
      });
      child.on('exit', code => reject(new Error(`Firefox ended (${code}): ${this.stderr}`)));
    });
  }

  dispatch(message) {
    if (message.id !== undefined) {
      const call = this.pending.get(message.id);
      if (!call) return;
      this.pending.delete(message.id);
      if (message.type === 'error') call.reject(new Error(`${call.method}: ${message.error}: ${message.message}`));
      else call.resolve(message.result);
      return;
    }
    if (message.type !== 'event') return;
    const {method, params} = message;
    if (method === 'browsingContext.contextCreated') this.parents.set(params.context, params.parent);
    // An event of a frame goes to the tab that holds it.
    let context = (params.source && params.source.context) || params.context;
    while (this.parents.get(context)) context = this.parents.get(context);
    const page = this.pages.get(context);
    if (page) page.event(method, params);
  }

  lost(reason) {
    for (const {reject} of this.pending.values()) reject(new Error(`Firefox: ${reason.message}: ${this.stderr}`));
    this.pending.clear();
  }

  send(method, params = {}, ms = CALL_MS) {
    const id = this.nextId++;
    const answer = new Promise((resolve, reject) => this.pending.set(id, {resolve, reject, method}));
    this.socket.send(JSON.stringify({id, method, params}));
    return withTimeout(answer, ms, method);
  }

  // A new tab; the page keeps what its context logs and asks for.
  async open(url, {viewport = null, preload = null, timezone = null} = {}) {
    const {context} = await this.send('browsingContext.create', {type: 'tab'});
    // In front, as the tab a visitor looks at: a tab behind others gets its
    // timers slowed to one a second.
    await this.send('browsingContext.activate', {context});
    const page = new FirefoxPage(this, context);
    this.pages.set(context, page);
    if (timezone) await this.send('emulation.setTimezoneOverride', {timezone, contexts: [context]});
    if (preload) await this.send('script.addPreloadScript', {functionDeclaration: `() => { ${preload} }`, contexts: [context]});
    if (viewport) await page.setViewport(viewport);
    if (url) await page.navigate(url);
    return page;
  }

  async close() {
    if (this.socket) {
      await this.send('browser.close', {}, 10000).catch(() => {});
      this.socket.close();
    }
    await withTimeout(this.exited, 10000, 'Firefox exit').catch(() => this.child.kill('SIGKILL'));
    await withTimeout(this.exited, 10000, 'Firefox exit').catch(() => {});
    fs.rmSync(this.profile, {recursive: true, force: true});
  }
}

class FirefoxPage {
  constructor(browser, context) {
    this.browser = browser;
    this.context = context;
    this.seenErrors = [];
    this.seenRequests = [];
  }

  event(method, params) {
    if (method === 'log.entryAdded' && params.level === 'error')
      this.seenErrors.push(`${params.type === 'javascript' ? 'exception' : `console.${params.method || 'log'}`}: ${params.text}`);
    if (method === 'network.beforeRequestSent') this.seenRequests.push(params.request.url);
  }

  async navigate(url) {
    await this.browser.send('browsingContext.navigate', {context: this.context, url, wait: 'complete'}, CALL_MS * 2);
  }

  // Where the page's scripts are off, nothing that waits runs in it (no
  // promise settles there), so the value is taken as it comes.
  async evaluate(expression, ms = CALL_MS) {
    const scripts = this.browser.javascript;
    const result = await this.browser.send('script.evaluate', {
      expression: scripts ? jsonOf(expression) : jsonNowOf(expression), target: {context: this.context}, awaitPromise: scripts,
      resultOwnership: 'none', userActivation: false}, ms);
    if (result.type === 'exception') throw new Error(`in the page: ${result.exceptionDetails.text}`);
    return valueOfJson(result.result.value);
  }

  actions(actions) {
    return this.browser.send('input.performActions', {context: this.context, actions});
  }

  async click(x, y) {
    await this.actions([{type: 'pointer', id: 'mouse', parameters: {pointerType: 'mouse'}, actions: [
      {type: 'pointerMove', x: Math.round(x), y: Math.round(y), duration: 0},
      {type: 'pointerDown', button: 0}, {type: 'pointerUp', button: 0}]}]);
  }

  async tap(x, y) {
    await this.actions([{type: 'pointer', id: 'finger', parameters: {pointerType: 'touch'}, actions: [
      {type: 'pointerMove', x: Math.round(x), y: Math.round(y), duration: 0},
      {type: 'pointerDown', button: 0}, {type: 'pointerUp', button: 0}]}]);
    await this.browser.send('input.releaseActions', {context: this.context});
  }

  async press(name, modifiers = {}) { await this.actions(keyActions(name, modifiers)); }

  async setViewport({width, height, deviceScaleFactor = 1}) {
    await this.browser.send('browsingContext.setViewport', {context: this.context, viewport: {width, height},
                                                            devicePixelRatio: deviceScaleFactor});
  }

  async screenshot() {
    const {data} = await this.browser.send('browsingContext.captureScreenshot', {context: this.context});
    return Buffer.from(data, 'base64');
  }

  async errors() { return this.seenErrors; }
  // The tab's own requests, as the protocol tells them; the proxy also
  // hears the browser's own (updates, time), which are not the page's.
  async requests() { return this.seenRequests; }

  async close() { await this.browser.send('browsingContext.close', {context: this.context}).catch(() => {}); }
}

module.exports = {FirefoxBrowser};
