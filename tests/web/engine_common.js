'use strict';
// What the three engines' drivers share: timeouts on every call, the
// WebDriver key values, and values carried out of a page as JSON (each
// protocol has its own way of serialising a value; JSON text is one they
// all return alike).

function withTimeout(promise, ms, what) {
  let timer;
  const late = new Promise((_, reject) => { timer = setTimeout(() => reject(new Error(`${what}: no answer in ${ms} ms`)), ms); });
  return Promise.race([promise, late]).finally(() => clearTimeout(timer));
}

// The key values of WebDriver's actions for the keys the tests press.
const KEY_VALUES = {Space: ' ', Enter: '\uE007', F11: '\uE03B', Alt: '\uE00A', Escape: '\uE00C', KeyA: 'a'};
function keyOf(name) {
  if (KEY_VALUES[name] === undefined) throw new Error(`no key ${name}`);
  return KEY_VALUES[name];
}

// The expression's awaited value as JSON text; `undefined`, which JSON has
// no text for, as the word.
function jsonOf(expression) {
  return `(async () => { const value = await (${expression}); return value === undefined ? 'undefined' : JSON.stringify(value); })()`;
}
function valueOfJson(text) { return text === 'undefined' ? undefined : JSON.parse(text); }

// Polls `expression` until it is truthy; the wait ends on the condition.
async function waitFor(page, expression, ms, what) {
  const deadline = Date.now() + ms;
  for (;;) {
    const value = await page.evaluate(expression);
    if (value) return value;
    if (Date.now() > deadline) throw new Error(`waited ${ms} ms for ${what}`);
    await new Promise(resolve => setTimeout(resolve, 20));
  }
}

const evaluate = (page, expression, ms) => page.evaluate(expression, ms);

// A thing one engine cannot be made to do over its protocol.
class Unsupported extends Error {}

module.exports = {withTimeout, keyOf, jsonOf, valueOfJson, waitFor, evaluate, Unsupported};
