'use strict';
// Figures of dl07.html for scripts/bench (its size and parts come from
// page_size.js): the time from opening it to its first frame, and the CPU
// share of headless Chromium while a run plays and once it is over, min and
// median of several runs. Not a test: it prints one line a figure.
//   node page_bench.js PAGE
const fs = require('fs');
const {Browser, evaluate, waitFor} = require('./chromium.js');

const pagePath = require('path').resolve(process.argv[2]);
const CLOCK_TICKS = 100;  // /proc's clock ticks a second
const RUN_MS = 90000;
const RUNS = 5;  // visitor runs; the machine is shared, so min and median

const sleep = ms => new Promise(resolve => setTimeout(resolve, ms));

async function sparseWait(page, condition) {
  const deadline = Date.now() + RUN_MS;
  while (!(await evaluate(page, condition))) {
    if (Date.now() > deadline) throw new Error(`waited ${RUN_MS} ms for ${condition}`);
    await sleep(500);
  }
}

function row(name, value) { console.log(`  ${name.padEnd(34)} ${value}`); }

// CPU seconds of a process and all its descendants, and of the renderers
// among them (the pages' own processes).
function treeCpuSeconds(root) {
  const parent = new Map(), cpu = new Map();
  for (const entry of fs.readdirSync('/proc')) {
    if (!/^\d+$/.test(entry)) continue;
    let stat;
    try { stat = fs.readFileSync(`/proc/${entry}/stat`, 'utf8'); } catch (gone) { continue; }
    const fields = stat.slice(stat.lastIndexOf(')') + 2).split(' ');
    parent.set(Number(entry), Number(fields[1]));
    cpu.set(Number(entry), (Number(fields[11]) + Number(fields[12])) / CLOCK_TICKS);
  }
  let total = 0, renderers = 0;
  for (const [pid, seconds] of cpu) {
    for (let p = pid; p > 1; p = parent.get(p)) {
      if (p !== root) continue;
      total += seconds;
      let command = '';
      try { command = fs.readFileSync(`/proc/${pid}/cmdline`, 'utf8'); } catch (gone) { /* ended meanwhile */ }
      if (command.includes('--type=renderer')) renderers += seconds;
      break;
    }
  }
  return {total, renderers};
}

async function firstFrameMs(browser, query) {
  const page = await browser.newPage(() => {});
  await page.send('Page.enable');
  await page.send('Page.navigate', {url: `file://${pagePath}${query}`});
  const ms = await waitFor(page, "(performance.getEntriesByName('dl07-first-frame')[0] || {}).startTime", RUN_MS, 'the first frame');
  await page.send('Page.close').catch(() => {});
  return ms;
}

// A visitor's run in a tab of its own: the page open and settled, then a
// click; the poll is sparse so that it costs next to nothing itself.
async function visitorRun(browser) {
  const page = await browser.newPage(() => {});
  try {
    await page.send('Page.enable');
    await page.send('Emulation.setDeviceMetricsOverride', {width: 1440, height: 1080, deviceScaleFactor: 1, mobile: false});
    await page.send('Page.navigate', {url: `file://${pagePath}`});
    await waitFor(page, "window.dl07 && dl07.state === 'waiting'", RUN_MS, 'the start line');
    await sleep(2000);
    const measure = () => ({wall: Date.now() / 1000, cpu: treeCpuSeconds(browser.child.pid)});
    await evaluate(page, "addEventListener('pointerdown', event => { window.clickedAt = event.timeStamp; }, true), true");
    const start = measure();
    for (const type of ['mousePressed', 'mouseReleased'])
      await page.send('Input.dispatchMouseEvent', {type, x: 720, y: 540, button: 'left', clickCount: 1});
    await sparseWait(page, 'dl07.seconds > 2');
    const clickToRun = await evaluate(page, "performance.getEntriesByName('dl07-run-first-frame')[0].startTime - window.clickedAt");
    const sound = await evaluate(page, 'dl07.sound');
    const titleFrom = measure();
    await sparseWait(page, 'dl07.seconds > 11');
    const titleTo = measure();
    await sparseWait(page, "dl07.state === 'ended'");
    const end = measure();
    await sparseWait(page, "document.getElementById('status').textContent.includes('again')");
    const idleFrom = measure();
    await sleep(5000);
    const idleTo = measure();
    const share = (from, to, part) => (100 * (to.cpu[part] - from.cpu[part])) / (to.wall - from.wall);
    return {
      run: share(start, end, 'total'), runRenderer: share(start, end, 'renderers'), seconds: end.wall - start.wall,
      title: share(titleFrom, titleTo, 'total'), titleRenderer: share(titleFrom, titleTo, 'renderers'),
      after: share(idleFrom, idleTo, 'total'), afterRenderer: share(idleFrom, idleTo, 'renderers'), clickToRun, sound,
    };
  } finally {
    await page.send('Page.close').catch(() => {});
  }
}

function minAndMedian(values, digits) {
  const sorted = [...values].sort((a, b) => a - b);
  const middle = sorted.length % 2 ? sorted[(sorted.length - 1) / 2] : (sorted[sorted.length / 2 - 1] + sorted[sorted.length / 2]) / 2;
  return [sorted[0].toFixed(digits), middle.toFixed(digits)];
}

(async () => {
  // Sound may start without a click here, so that start=auto plays as a run
  // with sound would; the runs' clicks find the browser's audio service up.
  const browser = await Browser.launch({extraArgs: ['--autoplay-policy=no-user-gesture-required']});
  const visits = [];
  try {
    const lines = [], runs = [];
    for (let i = 0; i < 5; ++i) {
      lines.push(await firstFrameMs(browser, ''));
      runs.push(await firstFrameMs(browser, '?start=auto'));
    }
    const best = list => Math.min(...list).toFixed(0);
    row('web page, open to first frame', `${best(lines)} ms to the start line; ${best(runs)} ms to the run's first frame with start=auto and sound (best of 5)`);
    for (let i = 0; i < RUNS; ++i) visits.push(await visitorRun(browser));
  } finally {
    await browser.close();
  }
  const figure = (key, digits = 1) => minAndMedian(visits.map(visit => visit[key]), digits);
  const share = (all, renderer) => {
    const [allMin, allMedian] = figure(all), [rendererMin, rendererMedian] = figure(renderer);
    return `min ${allMin} %, median ${allMedian} % of one core (the page's renderer ${rendererMin} %, ${rendererMedian} %)`;
  };
  const sounds = [...new Set(visits.map(visit => visit.sound))].join(', ');
  row('web page, CPU share during a run', `${share('run', 'runRenderer')}: all of Chromium, click to end, ` +
      `${figure('seconds')[1]} s, 1440x1080, sound ${sounds}, ${RUNS} runs`);
  row('  through the title', share('title', 'titleRenderer'));
  const [clickMin, clickMedian] = figure('clickToRun', 0);
  row('web page, click to the run', `min ${clickMin} ms, median ${clickMedian} ms to its first frame as heard, the sound leading`);
  row('web page, CPU share after the run', share('after', 'afterRenderer'));
})().catch(failure => {
  row('web page', `not measured: ${failure.message}`);
});
