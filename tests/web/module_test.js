'use strict';
// The module inside dl07.html, under node and in each browser engine: the
// page holds it deflated, as base64, and it inflates and instantiates; its
// synthesizer renders a run bit for bit as dl07's and dl07-capture's does
// (dl07_web_check synth), filtered and bare, at the capture's rate and the
// common other one; and run after run, its heap takes no more memory than
// the first runs took.
//
//   node module_test.js ENGINE PAGE WEB_CHECK OUTDIR
//
// ENGINE is node, or chromium, firefox or webkit (engines.js), where the
// module is inflated by the browser, as the page does, and run in the
// page's own document (77 where the engine is missing).
const assert = require('assert');
const {spawnSync} = require('child_process');
const fs = require('fs');
const path = require('path');
const zlib = require('zlib');
const {evaluate} = require('./engines.js');
const {BASE64_OF, TOOL_MS, openPage, runCase} = require('./page_case.js');

const [engine, pagePath, webCheck, outDir] = process.argv.slice(2);
const RATES = [48000, 44100];

// The page's loader of the module, its script part as written.
const PAGE_LOADER = fs.readFileSync(path.join(__dirname, '../../src/host/web/page/module.js'), 'utf8');

// What is run on the module, as text, so that a browser runs the very
// same: the page's loadProgram, CLOCK_HZ, RENDER_BLOCK, recordRun, render,
// settles, each given the program as loadProgram gives it.
const MODULE_WORK = PAGE_LOADER + `
const CLOCK_HZ = 1193182;
const RENDER_BLOCK = 4096;  // as the page renders

function recordRun(program) {
  const wasm = program.exports;
  if (wasm.dl07_new_run(0, 0, 0, 0) !== 1) throw new Error('the run did not go to its end');
  const count = wasm.dl07_speaker_change_count();
  const at = wasm.dl07_speaker_timeline();
  return {timeline: new Float64Array(wasm.memory.buffer, at, count * 3).slice(), end: wasm.dl07_end_clock()};
}

// The page's query, handed to the module as the page hands it over.
function readQuery(program, query) {
  program.putText(query);
  if (program.exports.dl07_read_settings() !== 1) throw new Error('the module refuses ?' + query);
}

// The whole run's sound, fed to the synthesizer as the page feeds it.
function render(program, {timeline, end}, rate, filtered) {
  const wasm = program.exports;
  const samples = new Float32Array(Math.ceil((end / CLOCK_HZ) * rate));
  readQuery(program, 'speaker=' + (filtered ? 'filtered' : 'raw'));
  wasm.speaker_open(rate);
  let next = 0;
  for (let done = 0; done < samples.length; done += RENDER_BLOCK) {
    const count = Math.min(RENDER_BLOCK, samples.length - done);
    const needed = wasm.speaker_clock_needed(count);
    for (; next * 3 < timeline.length && timeline[next * 3] < needed; ++next)
      wasm.speaker_add(timeline[next * 3], timeline[next * 3 + 1], timeline[next * 3 + 2]);
    const at = wasm.speaker_render(count);
    samples.set(new Float32Array(wasm.memory.buffer, at, count), done);
  }
  return samples;
}

// Two runs and their sound fill the heap with all a run needs (the
// recording being made beside the one it replaces); every run after them
// takes its blocks from the ones freed: the memory's size before and after
// twenty more.
function settles(program, run) {
  recordRun(program);
  render(program, run, 48000, true);
  const settled = program.exports.memory.buffer.byteLength;
  for (let i = 0; i < 20; ++i) {
    recordRun(program);
    render(program, run, 48000, true);
  }
  return [settled, program.exports.memory.buffer.byteLength];
}
`;

// The page's deflated module, as base64.
function deflatedModule() {
  const found = /<script type="application\/wasm" id="module">([^<]*)<\/script>/.exec(fs.readFileSync(pagePath, 'utf8'));
  assert.ok(found, 'the page holds the module');
  return found[1].trim();
}

// The module's work under node: the same text, with node's inflater.
function underNode() {
  const work = new Function(`${MODULE_WORK}; return {loadProgram, recordRun, render, settles};`)();
  let program = null, run = null;
  return {
    async open() {
      const deflated = Buffer.from(deflatedModule(), 'base64');
      const bytes = zlib.inflateRawSync(deflated);
      program = await work.loadProgram(bytes);
      run = work.recordRun(program);
      return {deflated: deflated.length, inflated: bytes.length, magic: [...bytes.subarray(0, 4)]};
    },
    timeline: async () => ({timeline: run.timeline, end: run.end}),
    render: async (rate, filtered) => work.render(program, run, rate, filtered),
    settles: async () => work.settles(program, run),
  };
}

const bytesOf = text => Buffer.from(text, 'base64');

// The module's work in a page of the engine, inflated by the browser, as
// the page inflates it; kept on the window between calls.
function inPage(page) {
  const call = (body, ms = TOOL_MS) => evaluate(page, `(async () => {
    const base64Of = ${BASE64_OF};
    const work = window.moduleUnderTest;
    ${body}
  })()`, ms);
  return {
    async open() {
      return evaluate(page, `(async () => {
        ${MODULE_WORK}
        const text = atob(document.getElementById('module').textContent.trim());
        const deflated = Uint8Array.from(text, c => c.charCodeAt(0));
        const stream = new Blob([deflated]).stream().pipeThrough(new DecompressionStream('deflate-raw'));
        const bytes = new Uint8Array(await new Response(stream).arrayBuffer());
        const program = await loadProgram(bytes);
        window.moduleUnderTest = {program, run: recordRun(program), render, settles};
        return {deflated: deflated.length, inflated: bytes.length, magic: Array.from(bytes.subarray(0, 4))};
      })()`, TOOL_MS);
    },
    async timeline() {
      const {timeline, end} = await call('return {timeline: base64Of(new Uint8Array(work.run.timeline.buffer)), end: work.run.end};');
      const bytes = bytesOf(timeline);
      return {timeline: new Float64Array(bytes.buffer, bytes.byteOffset, bytes.length / 8), end};
    },
    async render(rate, filtered) {
      const bytes = bytesOf(await call(`return base64Of(new Uint8Array(work.render(work.program, work.run, ${rate}, ${filtered}).buffer));`));
      return new Float32Array(bytes.buffer, bytes.byteOffset, bytes.length / 4);
    },
    settles: () => call('return work.settles(work.program, work.run);', TOOL_MS * 2),
  };
}

async function checkModule(module) {
  const opened = await module.open();
  assert.deepStrictEqual(opened.magic, [0x00, 0x61, 0x73, 0x6d], 'the page\'s deflated bytes inflate to a module');
  process.stdout.write(`module: ${opened.deflated} bytes deflated, ${opened.inflated} inflated\n`);
  const {timeline, end} = await module.timeline();
  const timelinePath = path.join(outDir, 'timeline.f64');
  fs.writeFileSync(timelinePath, Buffer.from(timeline.buffer, timeline.byteOffset, timeline.byteLength));
  for (const rate of RATES) {
    for (const filtered of [true, false]) {
      const samples = await module.render(rate, filtered);
      const soundPath = path.join(outDir, `sound-${rate}-${filtered ? 'filtered' : 'raw'}.f32`);
      fs.writeFileSync(soundPath, Buffer.from(samples.buffer, samples.byteOffset, samples.byteLength));
      const checked = spawnSync(webCheck, ['synth', timelinePath, String(end), String(rate), filtered ? 'filtered' : 'raw', soundPath],
                                {encoding: 'utf8', timeout: TOOL_MS});
      assert.strictEqual(checked.status, 0, `the page's synthesizer at ${rate} Hz: ${checked.stderr.trim()}`);
      process.stdout.write(`sound: ${checked.stdout}`);
    }
  }
  const [settled, after] = await module.settles();
  assert.strictEqual(after, settled, 'twenty more runs take no more memory');
  process.stdout.write(`memory: ${settled} bytes, the same after twenty more runs\n`);
}

if (engine === 'node') {
  (async () => {
    fs.rmSync(outDir, {recursive: true, force: true});
    fs.mkdirSync(outDir, {recursive: true});
    await checkModule(underNode());
    console.log('PASS');
  })().catch(failure => {
    console.log(`FAIL: ${failure.stack || failure.message}`);
    process.exit(1);
  });
} else {
  runCase({async module(t) {
    const browser = await t.launch();
    const page = await openPage(browser, `file://${pagePath}`);
    await checkModule(inPage(page));
  }}, {engine, caseName: 'module', outDir});
}
