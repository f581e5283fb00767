'use strict';
// A hook the test puts into the page ahead of everything else, for an
// engine whose protocol reports neither the console nor the network (W3C
// WebDriver classic has no events): it notes every uncaught exception,
// rejected promise and console error, and every resource the document
// fetched, where the test can read them. It goes first in <head>, so it is
// in place before any of the page's own scripts run.

const HOOK = `(() => {
  const seen = {errors: [], requests: []};
  Object.defineProperty(window, '__pageSeen', {value: seen});
  const text = value => { try { return value instanceof Error ? value.stack || String(value) : typeof value === 'string' ? value : JSON.stringify(value); } catch (e) { return String(value); } };
  addEventListener('error', event => seen.errors.push('exception: ' + (event.error ? text(event.error) : event.message || 'a resource failed: ' + (event.target && (event.target.src || event.target.href)))), true);
  addEventListener('unhandledrejection', event => seen.errors.push('unhandled rejection: ' + text(event.reason)));
  for (const name of ['error', 'assert']) {
    const original = console[name];
    console[name] = function (...args) {
      if (name === 'error' || !args[0]) seen.errors.push('console.' + name + ': ' + args.slice(name === 'assert' ? 1 : 0).map(text).join(' '));
      return original.apply(this, args);
    };
  }
  new PerformanceObserver(list => { for (const entry of list.getEntries()) seen.requests.push(entry.name); })
      .observe({type: 'resource', buffered: true});
  addEventListener('securitypolicyviolation', event => seen.errors.push('blocked: ' + event.blockedURI));
})();`;

// The page's text with the hook, and any script of the test's own, first in
// <head>.
function withHook(html, preload = '') {
  const at = html.indexOf('<head>');
  if (at < 0) throw new Error('the page has no <head>');
  const scripts = `<script>${HOOK}</script>` + (preload ? `<script>(() => { ${preload} })();</script>` : '');
  return html.slice(0, at + 6) + scripts + html.slice(at + 6);
}

// What the hooks of a document and its same-origin frames noted.
const READ_SEEN = `(() => {
  const all = {errors: [], requests: []}, hooked = [];
  const visit = w => {
    try {
      if (w.__pageSeen) { all.errors.push(...w.__pageSeen.errors); all.requests.push(...w.__pageSeen.requests); hooked.push(w.location.href); }
      for (let i = 0; i < w.frames.length; ++i) visit(w.frames[i]);
    } catch (crossOrigin) { all.errors.push('a frame the test cannot read'); }
  };
  visit(window);
  all.hooked = hooked;
  return all;
})()`;

module.exports = {withHook, READ_SEEN};
