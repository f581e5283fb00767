'use strict';
// Headless Chromium driven through its DevTools protocol over a pipe: no
// WebSocket and no npm package needed. Every call has a timeout, and the
// browser's profile is a fresh folder that goes with it.
const {spawn} = require('child_process');
const fs = require('fs');
const os = require('os');
const path = require('path');

const STARTUP_MS = 60000;
const CALL_MS = 30000;

function withTimeout(promise, ms, what) {
  let timer;
  const late = new Promise((_, reject) => { timer = setTimeout(() => reject(new Error(`${what}: no answer in ${ms} ms`)), ms); });
  return Promise.race([promise, late]).finally(() => clearTimeout(timer));
}

class Browser {
  static async launch({width = 960, height = 720, extraArgs = []} = {}) {
    const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'dl07-chromium-'));
    const args = ['--headless', '--disable-gpu', '--no-first-run', '--disable-background-networking',
                  '--disable-component-update', '--disable-sync', '--no-default-browser-check',
                  `--user-data-dir=${profile}`, '--remote-debugging-pipe', `--window-size=${width},${height}`,
                  ...extraArgs, 'about:blank'];
    // Chromium refuses to run as root inside its sandbox.
    if (process.getuid && process.getuid() === 0) args.unshift('--no-sandbox');
    const child = spawn('chromium', args, {stdio: ['ignore', 'ignore', 'pipe', 'pipe', 'pipe']});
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

// Polls `expression` until it is truthy; the wait ends on the condition.
async function waitFor(page, expression, ms, what) {
  const deadline = Date.now() + ms;
  for (;;) {
    const value = await evaluate(page, expression);
    if (value) return value;
    if (Date.now() > deadline) throw new Error(`waited ${ms} ms for ${what}`);
    await new Promise(resolve => setTimeout(resolve, 20));
  }
}

module.exports = {Browser, evaluate, waitFor, withTimeout};
