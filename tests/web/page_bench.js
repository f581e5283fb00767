'use strict';
// Figures of dl07.html for scripts/bench, in each browser engine (its size
// is page_size.js's): the time from opening it to its first frame, the CPU share of the whole
// browser while a run plays and once it is over, and how far apart sound
// and picture are as the visitor gets them: the sound as the sound device
// played it (a PulseAudio null sink's monitor, each chunk stamped with the
// wall clock) against the moments the title's first frame and the credits'
// first step of red were shown (the page's own frames, on the same clock).
// Min and median of several runs. Not a test: it prints one line a figure.
//   node page_bench.js PAGE MOMENTS_PROGRAM [ENGINE...]
const {spawnSync} = require('child_process');
const fs = require('fs');
const path = require('path');
const {ENGINES, missing, launch, evaluate, waitFor} = require('./engines.js');
const {Pulse, installed: pulseInstalled, RATE} = require('./pulse.js');
const {useScratch, sleep} = require('./engine_common.js');

const pagePath = path.resolve(process.argv[2]);
// The browsers' and the sound daemon's folders in one of the bench's own,
// which goes with it.
const scratch = fs.mkdtempSync(path.join(require('os').tmpdir(), 'dl07-page-bench-'));
useScratch(scratch);
process.on('exit', () => fs.rmSync(scratch, {recursive: true, force: true}));
const momentsProgram = process.argv[3];
const engines = process.argv.length > 4 ? process.argv.slice(4) : ENGINES;
const CLOCK_TICKS = 100;  // /proc's clock ticks a second
const RUN_MS = 90000;
const RUNS = Number(process.env.DL07_BENCH_WEB_RUNS || 5);  // the machine is shared: min and median
const FRAME_MS = 1000 / 60;
// The processes that are the page's own, of all the browser's.
const PAGE_PROCESS = {chromium: /--type=renderer/, firefox: /-contentproc.*\btab\b/, webkit: /WebKitWebProcess/};

// Polls seldom, so that the poll costs next to nothing of what is measured.
const sparseWait = (page, condition) => waitFor(page, condition, RUN_MS, condition, 500);

function row(name, value) { console.log(`  ${name.padEnd(34)} ${value}`); }

// CPU seconds of a process and all its descendants, and of those among
// them that `pageProcess` matches.
function treeCpuSeconds(root, pageProcess) {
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
      try { command = fs.readFileSync(`/proc/${pid}/cmdline`, 'utf8').replace(/\0/g, ' '); } catch (gone) { /* ended meanwhile */ }
      if (pageProcess.test(command)) renderers += seconds;
      break;
    }
  }
  return {total, renderers};
}

// The browser's own processes: under the driver for WebKit, whose X server
// is counted apart (the other two draw without one).
const browserRoot = browser => (browser.driver || browser.child).pid;

// Notes, in the page, when the title's first frame and the credits' first
// step of red were put on the canvas and when they were shown: a frame
// drawn in one animation frame is on the screen by the next one's start.
const MOMENTS_HOOK = `
  const put = CanvasRenderingContext2D.prototype.putImageData;
  const moments = {};
  Object.defineProperty(window, '__moments', {value: moments});
  const wall = () => performance.timeOrigin + performance.now();
  const note = name => {
    const drawn = moments[name + 'Drawn'] = wall();
    // One engine stamps a frame with the time it was due, before the draw.
    requestAnimationFrame(time => { moments[name + 'Shown'] = Math.max(drawn, performance.timeOrigin + time); });
  };
  CanvasRenderingContext2D.prototype.putImageData = function (...args) {
    put.apply(this, args);
    if (document.documentElement.dataset.state !== 'playing' || moments.redDrawn) return;
    const c = this.canvas;
    if (!moments.titleDrawn) {
      const d = this.getImageData(0, Math.floor(c.height / 4), c.width, 1).data;
      for (let i = 0; i < d.length; i += 4) if (d[i] || d[i + 1] || d[i + 2]) return note('title');
      return;
    }
    if (c.width % 320 || c.height % 200) return;
    const d = this.getImageData(Math.floor(c.width * 0.35), Math.floor(c.height * 0.36), Math.floor(c.width * 0.3), Math.floor(c.height * 0.12)).data;
    for (let i = 0; i < d.length; i += 4) if (d[i] && !d[i + 1] && !d[i + 2]) return note('red');
  };`;

async function firstFrameMs(browser, query) {
  const page = await browser.open(`file://${pagePath}${query}`);
  const ms = await waitFor(page, "(performance.getEntriesByName('dl07-first-frame')[0] || {}).startTime", RUN_MS, 'the first frame');
  await page.close();
  return ms;
}

// Where the first note begins and the last one ends in a recording of the
// bare square wave: the first and last crossings of half its level, to a
// fraction of a sample.
function firstNoteSample(samples) {
  for (let i = 1; i < samples.length; ++i) {
    const a = Math.abs(samples[i - 1]), b = Math.abs(samples[i]);
    if (b >= 0.25) return i - 1 + (0.25 - a) / (b - a);
  }
  return -1;
}
function lastNoteEndSample(samples) {
  for (let i = samples.length - 1; i > 0; --i) {
    const a = Math.abs(samples[i - 1]), b = Math.abs(samples[i]);
    if (a >= 0.25) return i - 1 + (a - 0.25) / (a - b);
  }
  return -1;
}
// The tune's last note ends 7,069 timer ticks after its first begins.
const LAST_NOTE_END_S = (7069 * 2048) / 1193182;

// A visitor's run in a tab of its own: the page open and settled, then a
// click; the poll is sparse so that it costs next to nothing itself.
async function visitorRun(browser, engine, pulse, moments) {
  const page = await browser.open(`file://${pagePath}?speaker=raw`, {viewport: {width: 1440, height: 1080}, preload: MOMENTS_HOOK});
  try {
    await waitFor(page, "window.dl07 && dl07.state === 'waiting'", RUN_MS, 'the start line');
    await sleep(2000);
    const root = browserRoot(browser), pageProcess = PAGE_PROCESS[engine];
    const measure = () => ({wall: Date.now() / 1000, cpu: treeCpuSeconds(root, pageProcess),
                            display: browser.xvfb ? treeCpuSeconds(browser.xvfb.pid, /$^/).total : 0});
    await evaluate(page, "addEventListener('click', event => { window.clickedAt = event.timeStamp; }, true), true");
    const recording = pulse.record();
    await recording.started;
    const start = measure();
    await page.click(720, 540);
    await sparseWait(page, 'dl07.seconds > 2');
    const clickToRun = await evaluate(page, "performance.getEntriesByName('dl07-run-first-frame')[0].startTime - window.clickedAt");
    const sound = await evaluate(page, 'dl07.sound');
    const titleFrom = measure();
    await sparseWait(page, 'dl07.seconds > 11');
    const titleTo = measure();
    await sparseWait(page, "dl07.state === 'ended'");
    const end = measure();
    const {samples, stamps} = await recording.stop();
    await sparseWait(page, "document.getElementById('status').textContent.includes('again')");
    const idleFrom = measure();
    await sleep(5000);
    const idleTo = measure();
    const share = (from, to, part) => (100 * (to.cpu[part] - from.cpu[part])) / (to.wall - from.wall);
    // Sound against picture: where each puts the run's start on the wall
    // clock, the sound by the nearest of its edges (the tune's first note for
    // the title, its last note's end for the credits, which come just after
    // it); positive when the picture comes after the sound.
    const shown = await evaluate(page, 'window.__moments');
    const streamStart = Math.min(...stamps.map(([wall, count]) => wall - (1000 * count) / RATE));
    const first = firstNoteSample(samples), last = lastNoteEndSample(samples);
    const soundStart = {title: streamStart + (1000 * first) / RATE,
                        red: streamStart + (1000 * last) / RATE - 1000 * LAST_NOTE_END_S};
    const offset = name => (shown[name + 'Shown'] === undefined || first < 0 ? NaN :
                                shown[name + 'Shown'] - 1000 * moments[name] - soundStart[name]);
    return {
      run: share(start, end, 'total'), runRenderer: share(start, end, 'renderers'), seconds: end.wall - start.wall,
      title: share(titleFrom, titleTo, 'total'), titleRenderer: share(titleFrom, titleTo, 'renderers'),
      after: share(idleFrom, idleTo, 'total'), afterRenderer: share(idleFrom, idleTo, 'renderers'), clickToRun, sound,
      display: (100 * (end.display - start.display)) / (end.wall - start.wall),
      titleOffset: offset('title'), redOffset: offset('red'),
      titleDrawToShow: shown.titleShown - shown.titleDrawn, redDrawToShow: shown.redShown - shown.redDrawn,
    };
  } finally {
    await page.close();
  }
}

function minAndMedian(values, digits) {
  const sorted = values.filter(Number.isFinite).sort((a, b) => a - b);
  if (sorted.length === 0) return ['-', '-'];
  const middle = sorted.length % 2 ? sorted[(sorted.length - 1) / 2] : (sorted[sorted.length / 2 - 1] + sorted[sorted.length / 2]) / 2;
  return [sorted[0].toFixed(digits), middle.toFixed(digits)];
}

function pageMoments() {
  const answer = spawnSync(momentsProgram, [], {timeout: 60000, encoding: 'utf8'});
  const found = /title ([\d.]+) red ([\d.]+)/.exec(answer.stdout || '');
  if (!found) throw new Error(`${momentsProgram}: ${answer.stderr || answer.error}`);
  return {title: Number(found[1]), red: Number(found[2])};
}

async function benchEngine(engine, moments) {
  const why = missing(engine);
  if (why) return row(`web page, ${engine}`, `not measured (${why})`);
  const pulse = await Pulse.start();
  // Sound may start without a click here, so that start=auto plays as a run
  // with sound would; the runs' clicks find the sound device up.
  const browser = await launch(engine, {autoplay: 'allowed', width: 1440, height: 1080, env: {PULSE_SERVER: pulse.server}});
  const visits = [];
  try {
    const lines = [], runs = [];
    for (let i = 0; i < 5; ++i) {
      lines.push(await firstFrameMs(browser, ''));
      runs.push(await firstFrameMs(browser, '?start=auto'));
    }
    const best = list => Math.min(...list).toFixed(0);
    row(`web page, ${engine}, open to frame`, `${best(lines)} ms to the start line; ${best(runs)} ms to the run's first frame with start=auto and sound (best of 5)`);
    for (let i = 0; i < RUNS; ++i) visits.push(await visitorRun(browser, engine, pulse, moments));
  } finally {
    await browser.close();
    await pulse.stop();
  }
  const figure = (key, digits = 1) => minAndMedian(visits.map(visit => visit[key]), digits);
  const share = (all, renderer) => {
    const [allMin, allMedian] = figure(all), [rendererMin, rendererMedian] = figure(renderer);
    return `min ${allMin} %, median ${allMedian} % of one core (the page's process ${rendererMin} %, ${rendererMedian} %)`;
  };
  const sounds = [...new Set(visits.map(visit => visit.sound))].join(', ');
  const display = engine === 'webkit' ? `; its X server ${figure('display')[1]} % more` : '';
  row(`web page, ${engine}, CPU in a run`, `${share('run', 'runRenderer')}: all of the browser, click to end, ` +
      `${figure('seconds')[1]} s, 1440x1080, sound ${sounds}, ${RUNS} runs${display}`);
  row('  through the title', share('title', 'titleRenderer'));
  const [clickMin, clickMedian] = figure('clickToRun', 0);
  row(`web page, ${engine}, click to run`, `min ${clickMin} ms, median ${clickMedian} ms to its first frame as heard, the sound leading`);
  row(`web page, ${engine}, CPU after the run`, share('after', 'afterRenderer'));
  // Min and median of the offset's size, with its sign at the median.
  const offsets = key => {
    const values = visits.map(visit => visit[key]).filter(Number.isFinite);
    const [smallest] = minAndMedian(values.map(Math.abs), 1);
    const [, median] = minAndMedian(values, 1);
    return `min ${smallest} ms, median ${median} ms`;
  };
  row(`web page, ${engine}, picture - sound`, `the title's first frame ${offsets('titleOffset')}; the credits' first red ` +
      `${offsets('redOffset')} (goal within ${FRAME_MS.toFixed(0)} ms; + the picture later; a frame shown ` +
      `${figure('titleDrawToShow', 0)[1]} ms after it was drawn)`);
}

(async () => {
  if (!pulseInstalled()) return row('web page', 'not measured (needs pulseaudio and pulseaudio-utils)');
  const moments = pageMoments();
  for (const engine of engines) {
    try {
      await benchEngine(engine, moments);
    } catch (failure) {
      row(`web page, ${engine}`, `not measured: ${failure.message}`);
    }
  }
  return undefined;
})().catch(failure => {
  row('web page', `not measured: ${failure.message}`);
});
