'use strict';
// What the three engines' drivers share: timeouts on every call, programs
// that go when the test goes, the WebDriver key values, and values carried
// out of a page as JSON (each protocol has its own way of serialising a
// value; JSON text is one they all return alike).
const {spawn, spawnSync} = require('child_process');
const fs = require('fs');
const os = require('os');
const path = require('path');

// Where the drivers make their folders (profiles, a display's, a sound
// daemon's): a test's own, which its next run clears, so that a test killed
// outright leaves nothing elsewhere. The browsers keep the system's for
// their own files, whose sockets' paths must stay short.
let scratch = null;
function useScratch(dir) { scratch = dir; }
function scratchFolder(prefix) { return fs.mkdtempSync(path.join(scratch || os.tmpdir(), prefix)); }

function withTimeout(promise, ms, what) {
  let timer;
  const late = new Promise((_, reject) => { timer = setTimeout(() => reject(new Error(`${what}: no answer in ${ms} ms`)), ms); });
  return Promise.race([promise, late]).finally(() => clearTimeout(timer));
}

// Whether a program of that name is on the PATH.
const hasCommand = name => spawnSync('sh', ['-c', `command -v ${name}`], {timeout: 10000}).status === 0;

// A program the test starts, killed by the kernel if the test ends first,
// even by SIGKILL (a timeout's), so that no browser, display or sound daemon
// outlives it: setpriv's parent-death signal, where util-linux has it.
const TIED = hasCommand('setpriv');
function spawnTied(program, args, options) {
  return TIED ? spawn('setpriv', ['--pdeathsig', 'KILL', '--', program, ...args], options) : spawn(program, args, options);
}
// The same as a script to give a driver as its browser's program, which it
// starts itself.
function tiedScript(program) {
  return TIED ? `#!/bin/sh\nexec setpriv --pdeathsig KILL -- ${program} "$@"\n` : `#!/bin/sh\nexec ${program} "$@"\n`;
}

// The key values of WebDriver's actions for the keys the tests press, by
// the key's code.
const KEY_VALUES = {
  KeyA: 'a', KeyI: 'i', KeyL: 'l', KeyR: 'r', Space: ' ', Enter: '\uE006', Escape: '\uE00C', Tab: '\uE004',
  ArrowLeft: '\uE012', ArrowRight: '\uE014', F1: '\uE031', F5: '\uE035', F11: '\uE03B', F12: '\uE03C',
};
function keyOf(name) {
  if (KEY_VALUES[name] === undefined) throw new Error(`no key ${name}`);
  return KEY_VALUES[name];
}
// The modifiers a press may hold, in the order they go down.
const MODIFIER_VALUES = {ctrl: '\uE009', alt: '\uE00A', shift: '\uE008', meta: '\uE03D'};

// One press of a key as WebDriver's key actions: the modifiers held down
// around it (`{alt, ctrl, meta, shift}`), released in the other order.
function keyActions(name, modifiers = {}) {
  const key = keyOf(name);
  const held = Object.keys(MODIFIER_VALUES).filter(modifier => modifiers[modifier]).map(modifier => MODIFIER_VALUES[modifier]);
  return [{type: 'key', id: 'keyboard', actions: [
    ...held.map(value => ({type: 'keyDown', value})),
    {type: 'keyDown', value: key}, {type: 'keyUp', value: key},
    ...held.reverse().map(value => ({type: 'keyUp', value}))]}];
}

// The expression's awaited value as JSON text; `undefined`, which JSON has
// no text for, as the word.
function jsonOf(expression) {
  return `(async () => { const value = await (${expression}); return value === undefined ? 'undefined' : JSON.stringify(value); })()`;
}
// The same for a page where nothing that waits can run (its scripts off):
// the expression's value as it is, unawaited.
function jsonNowOf(expression) {
  return `(() => { const value = (${expression}); return value === undefined ? 'undefined' : JSON.stringify(value); })()`;
}
function valueOfJson(text) { return text === 'undefined' ? undefined : JSON.parse(text); }

const sleep = ms => new Promise(resolve => setTimeout(resolve, ms));

// Polls `test()` every `everyMs` until it gives something; the wait ends on
// the condition, or fails after `ms` saying what it waited for.
async function until(test, ms, what, everyMs = 20) {
  const deadline = Date.now() + ms;
  for (;;) {
    const value = await test();
    if (value) return value;
    if (Date.now() > deadline) throw new Error(`waited ${ms} ms for ${what}`);
    await sleep(everyMs);
  }
}

// Polls `expression` in the page until it is truthy.
const waitFor = (page, expression, ms, what, everyMs) => until(() => page.evaluate(expression), ms, what, everyMs);

const evaluate = (page, expression, ms) => page.evaluate(expression, ms);

// A thing one engine cannot be made to do over its protocol.
class Unsupported extends Error {}

module.exports = {hasCommand, sleep, until, useScratch, scratchFolder, withTimeout, spawnTied, tiedScript, keyActions, jsonOf, jsonNowOf, valueOfJson, waitFor, evaluate, Unsupported};
