'use strict';
// WebKitGTK driven by WebKitWebDriver, the engine's own W3C WebDriver
// (classic, over HTTP), with Debian's MiniBrowser of libwebkit2gtk as the
// browser, in a real window on an X display of the test's own (Xvfb) with a
// window manager (openbox), since full screen and window sizes are the
// window manager's to grant. Everything it starts is stopped at the end,
// and its folders go with it.
//
// WebDriver classic has no events: the console and the network are read
// through a hook the harness puts first into the page (page_hook.js), and
// through the proxy the test gives it (refusing_proxy.js).
const {spawnSync} = require('child_process');
const fs = require('fs');
const http = require('http');
const path = require('path');
const {hasCommand, until, scratchFolder, withTimeout, spawnTied, tiedScript, keyActions, jsonOf, valueOfJson, Unsupported} = require('./engine_common.js');
const {withHook, READ_SEEN} = require('./page_hook.js');

const STARTUP_MS = 60000;
const CALL_MS = 30000;
const MINIBROWSER = ['/usr/lib/x86_64-linux-gnu/webkit2gtk-4.1/MiniBrowser', '/usr/lib/webkit2gtk-4.1/MiniBrowser']
    .find(candidate => fs.existsSync(candidate));
const SCREEN = '3000x2400';  // room for the largest stage the tests ask for

function missing() {
  if (!MINIBROWSER) return 'the MiniBrowser of libwebkit2gtk-4.1 is not installed';
  for (const tool of ['WebKitWebDriver', 'Xvfb', 'openbox'])
    if (!hasCommand(tool)) return `${tool} is not installed`;
  return null;
}


// The TCP port a process listens on, found through its sockets: the driver
// takes the port the system gives it for --port=0 and does not say which.
function listeningPort(pid) {
  let inodes;
  try {
    inodes = new Set(fs.readdirSync(`/proc/${pid}/fd`).map(fd => {
      try { return /^socket:\[(\d+)\]$/.exec(fs.readlinkSync(`/proc/${pid}/fd/${fd}`)); } catch (gone) { return null; }
    }).filter(Boolean).map(found => found[1]));
  } catch (gone) {
    return 0;
  }
  for (const line of fs.readFileSync('/proc/net/tcp', 'utf8').split('\n').slice(1)) {
    const fields = line.trim().split(/\s+/);
    if (fields.length > 9 && fields[3] === '0A' && fields[1].startsWith('0100007F:') && inodes.has(fields[9]))
      return parseInt(fields[1].split(':')[1], 16);
  }
  return 0;
}

class WebKitBrowser {
  static async launch({width = 960, height = 720, autoplay = 'gesture', touch = false, env = {}, scale = 1, proxy = null,
                      javascript = true, webassembly = true} = {}) {
    const why = missing();
    if (why) throw new Unsupported(why);
    if (touch) throw new Unsupported('WebKitGTK\'s WebDriver has no touch input to emulate a touch screen with');
    const dir = scratchFolder('dl07-webkit-');
    const browser = new WebKitBrowser(dir, {width, height});
    try {
      await browser.start({autoplay, env, scale, proxy, javascript, webassembly});
    } catch (failure) {
      await browser.close();
      throw failure;
    }
    return browser;
  }

  constructor(dir, size) {
    this.dir = dir;
    this.size = size;
    this.children = [];
    this.copies = 0;
    this.log = '';
  }

  spawn(program, args, env) {
    const child = spawnTied(program, args, {env, stdio: ['ignore', 'pipe', 'pipe']});
    const note = chunk => { this.log = (this.log + chunk).slice(-6000); };
    child.stdout.on('data', note);
    child.stderr.on('data', note);
    child.exited = new Promise(resolve => child.on('exit', resolve));
    this.children.push(child);
    return child;
  }

  async start({autoplay, env, scale, proxy, javascript, webassembly}) {
    this.scale = scale;
    this.javascript = javascript;
    const displayFile = path.join(this.dir, 'display');
    const fd = fs.openSync(displayFile, 'w');
    const xvfb = spawnTied('Xvfb', ['-displayfd', '3', '-noreset', '-screen', '0', `${SCREEN}x24`, '-nolisten', 'tcp'],
                       {stdio: ['ignore', 'ignore', 'ignore', fd]});
    fs.closeSync(fd);
    xvfb.exited = new Promise(resolve => xvfb.on('exit', resolve));
    this.children.push(xvfb);
    this.xvfb = xvfb;
    const display = await until(() => {
      const text = fs.readFileSync(displayFile, 'utf8');
      return text.includes('\n') && `:${text.trim()}`;
    }, 20000, 'Xvfb');
    this.display = display;
    const base = {...process.env, DISPLAY: display, ...env};
    delete base.WAYLAND_DISPLAY;
    this.spawn('openbox', ['--sm-disable'], base);
    this.proxy = proxy;
    // GDK's scale is the only way to give WebKitGTK more device pixels per
    // CSS pixel; WebDriver classic cannot emulate it.
    // Its JavaScript engine reads its options from the environment.
    const driverEnv = {...base, GDK_SCALE: String(scale), GDK_BACKEND: 'x11', WEBKIT_DISABLE_COMPOSITING_MODE: '1',
                       ...(webassembly ? {} : {JSC_useWasm: 'false'})};
    this.driver = this.spawn('WebKitWebDriver', ['--port=0'], driverEnv);
    const port = await until(() => listeningPort(this.driver.pid), 20000, 'WebKitWebDriver to listen');
    this.origin = `http://127.0.0.1:${port}`;
    // Every request that would leave the machine goes to the proxy; the
    // test's own servers are asked directly.
    const args = ['--automation', `--autoplay-policy=${autoplay === 'allowed' ? 'allow' : 'deny'}`];
    if (proxy) args.push(`--proxy=${proxy.url}`, '--ignore-host=127.0.0.1');
    if (!javascript) args.push('--enable-javascript=false');
    const binary = path.join(this.dir, 'minibrowser');
    fs.writeFileSync(binary, tiedScript(MINIBROWSER), {mode: 0o700});
    const session = await this.call('POST', '/session', {capabilities: {alwaysMatch: {
      'webkitgtk:browserOptions': {binary, args}}}}, STARTUP_MS);
    this.session = session.sessionId;
    this.firstWindow = true;
  }

  async call(method, route, body, ms = CALL_MS) {
    const url = new URL(route.startsWith('/session/') || route === '/session' ? route : `/session/${this.session}${route}`,
                        this.origin);
    const answer = new Promise((resolve, reject) => {
      const request = http.request(url, {method, headers: {'Content-Type': 'application/json'}}, response => {
        const parts = [];
        response.on('data', chunk => parts.push(chunk));
        response.on('end', () => {
          let value;
          try {
            value = JSON.parse(Buffer.concat(parts).toString('utf8')).value;
          } catch (failure) {
            return reject(new Error(`${method} ${route}: not JSON (${response.statusCode})`));
          }
          if (response.statusCode !== 200) return reject(new Error(`${method} ${route}: ${value.error}: ${value.message}`));
          return resolve(value);
        });
      });
      request.on('error', reject);
      if (body !== undefined) request.write(JSON.stringify(body));
      request.end();
    });
    return withTimeout(answer, ms, `${method} ${route}`);
  }

  // The page's file as this engine opens it: a copy with the hook first in
  // it, and the test's own script after the hook.
  hooked(pagePath, preload) {
    const copy = path.join(this.dir, `copy-${++this.copies}`, path.basename(pagePath));
    fs.mkdirSync(path.dirname(copy));
    fs.writeFileSync(copy, withHook(fs.readFileSync(pagePath, 'utf8'), preload));
    return copy;
  }
  pageFile(pagePath) { return this.hooked(pagePath, ''); }

  // One window at a time is in front; a new page gets a window of its own.
  async open(url, {viewport = null, preload = null, timezone = null} = {}) {
    if (timezone) throw new Unsupported('WebKitGTK\'s time zone is set for the whole browser (timezone at launch)');
    if (this.firstWindow) {
      this.firstWindow = false;
    } else {
      const {handle} = await this.call('POST', '/window/new', {type: 'window'});
      await this.call('POST', '/window', {handle});
    }
    const handle = await this.call('GET', '/window');
    const page = new WebKitPage(this, handle);
    await page.setViewport(viewport || this.size);
    if (url) {
      let target = url;
      if (url.startsWith('file://')) {
        const at = new URL(url);
        target = `file://${this.hooked(decodeURIComponent(at.pathname), preload || '')}${at.search}`;
      } else if (preload) {
        throw new Unsupported('a script before the page loads needs a file:// page in WebKitGTK');
      }
      await page.navigate(target);
    }
    return page;
  }

  async close() {
    if (this.session) await this.call('DELETE', `/session/${this.session}`, undefined, 15000).catch(() => {});
    for (const child of [...this.children].reverse()) {
      if (child.exitCode === null && child.signalCode === null) child.kill('SIGTERM');
      await withTimeout(child.exited, 10000, 'exit').catch(() => child.kill('SIGKILL'));
    }
    fs.rmSync(this.dir, {recursive: true, force: true});
  }
}

class WebKitPage {
  constructor(browser, handle) {
    this.browser = browser;
    this.handle = handle;
  }

  async front() {
    if (this.browser.front === this) return;
    await this.browser.call('POST', '/window', {handle: this.handle});
    this.browser.front = this;
  }

  async navigate(url) {
    await this.front();
    await this.browser.call('POST', '/url', {url}, CALL_MS * 2);
  }

  async evaluate(expression, ms = CALL_MS) {
    await this.front();
    const script = `const done = arguments[arguments.length - 1];
      ${jsonOf(expression)}.then(text => done({text}), failure => done({failure: String(failure)}));`;
    const answer = await this.browser.call('POST', '/execute/async', {script, args: []}, ms + 5000);
    if (answer.failure) throw new Error(`in the page: ${answer.failure}`);
    return valueOfJson(answer.text);
  }

  async actions(actions) {
    await this.front();
    await this.browser.call('POST', '/actions', {actions});
    await this.browser.call('DELETE', '/actions');
  }

  click(x, y) {
    return this.actions([{type: 'pointer', id: 'mouse', parameters: {pointerType: 'mouse'}, actions: [
      {type: 'pointerMove', x: Math.round(x), y: Math.round(y), duration: 0, origin: 'viewport'},
      {type: 'pointerDown', button: 0}, {type: 'pointerUp', button: 0}]}]);
  }

  tap() { throw new Unsupported('WebKitGTK\'s WebDriver has no touch input'); }

  // A keyboard's Shift+Tab comes to GTK as a key of its own (ISO_Left_Tab);
  // WebKitWebDriver's as one WebKit cannot name, which moves no focus.
  press(name, modifiers = {}) {
    if (name === 'Tab' && modifiers.shift)
      throw new Unsupported('WebKitWebDriver\'s Shift+Tab reaches the page as an unidentified key, not as GTK\'s ISO_Left_Tab');
    return this.actions(keyActions(name, modifiers));
  }

  // The window sized so that its page gets the wanted viewport: the
  // browser's own bars take what the window has beyond the page.
  async setViewport({width, height, deviceScaleFactor = 1}) {
    await this.front();
    if (deviceScaleFactor !== this.browser.scale)
      throw new Unsupported('WebDriver classic cannot change WebKitGTK\'s device pixels (GDK_SCALE at launch does)');
    const inner = await this.evaluate('[innerWidth, innerHeight]');
    const outer = await this.browser.call('GET', '/window/rect');
    const frame = [outer.width - inner[0], outer.height - inner[1]];
    await this.browser.call('POST', '/window/rect', {x: 0, y: 0, width: width + frame[0], height: height + frame[1]});
    const given = await until(async () => {
      const now = await this.evaluate('[innerWidth, innerHeight]');
      return now[0] === width && now[1] === height && now;
    }, 10000, `a ${width}x${height} viewport`).catch(async () => this.evaluate('[innerWidth, innerHeight]'));
    if (given[0] === width && given[1] === height) return;
    // MiniBrowser's bar gives its window a least width.
    if (given[0] > width || given[1] > height)
      throw new Unsupported(`MiniBrowser's window gives a ${given.join('x')} viewport at the least, not ${width}x${height}`);
    throw new Error(`the window gives a ${given.join('x')} viewport, not ${width}x${height}`);
  }

  // The page as the test's display shows it, cut from the browser's window
  // (the page fills its bottom): WebDriver's own screenshot never comes
  // while WebKit composites nothing, as it does here.
  async screenshot() {
    await this.front();
    const [width, height] = await this.evaluate('[innerWidth, innerHeight]');
    const onDisplay = (program, args, options = {}) => {
      const done = spawnSync(program, args, {env: {...process.env, DISPLAY: this.browser.display}, timeout: CALL_MS, ...options});
      if (done.error && done.error.code === 'ENOENT') throw new Unsupported(`a screenshot of the display needs ${program}`);
      if (done.error || done.status !== 0) throw new Error(`${program}: ${done.error || done.stderr}`);
      return done.stdout;
    };
    const window = onDisplay('xdotool', ['getactivewindow'], {encoding: 'utf8'}).trim();
    return onDisplay('import', ['-window', window, '-gravity', 'SouthWest', '-crop', `${width}x${height}+0+0`, '+repage', 'png:-'],
             {maxBuffer: 256 << 20});
  }

  // What the page's hook noted; a page without it could not tell.
  async seen() {
    if (!this.browser.javascript)
      throw new Unsupported('WebDriver classic tells nothing of the console, and with scripts off no hook in the page can');
    const seen = await this.evaluate(READ_SEEN);
    if (seen.hooked.length === 0) throw new Error('the page has no hook to tell its console and requests (pageFile gives one)');
    return seen;
  }
  async errors() { return (await this.seen()).errors; }
  // Where the page's scripts are off, the proxy alone hears its requests.
  async requests() {
    const hooked = this.browser.javascript ? (await this.seen()).requests : [];
    return [...hooked, ...(this.browser.proxy ? this.browser.proxy.asked : [])];
  }

  // The session ends with its last window, so that one is only emptied.
  async close() {
    await this.front();
    const handles = await this.browser.call('GET', '/window/handles');
    if (handles.length > 1) {
      await this.browser.call('DELETE', '/window');
      await this.browser.call('POST', '/window', {handle: handles.find(handle => handle !== this.handle)});
    } else {
      await this.browser.call('POST', '/url', {url: 'about:blank'});
      this.browser.firstWindow = true;
    }
    this.browser.front = null;
  }
}

module.exports = {WebKitBrowser, missing};
