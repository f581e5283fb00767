'use strict';
// The module inside dl07.html, under node: the page holds it deflated, as
// base64, and it inflates and instantiates; its synthesizer renders a run
// bit for bit as dl07's and dl07-capture's does (dl07_web_check synth),
// filtered and bare, at the capture's rate and the common other one; and
// run after run, its heap takes no more memory than the first runs took.
//
//   node module_test.js PAGE WEB_CHECK OUTDIR
const assert = require('assert');
const {spawnSync} = require('child_process');
const fs = require('fs');
const path = require('path');
const zlib = require('zlib');

const [pagePath, webCheck, outDir] = process.argv.slice(2);
const CLOCK_HZ = 1193182;
const RENDER_BLOCK = 4096;  // as the page renders
const TOOL_MS = 60000;

function moduleBytes() {
  const page = fs.readFileSync(pagePath, 'utf8');
  const found = /<script type="application\/wasm" id="module">([^<]*)<\/script>/.exec(page);
  assert.ok(found, 'the page holds the module');
  const deflated = Buffer.from(found[1].trim(), 'base64');
  const bytes = zlib.inflateRawSync(deflated);
  assert.deepStrictEqual([...bytes.subarray(0, 4)], [0x00, 0x61, 0x73, 0x6d], 'the page\'s deflated bytes inflate to a module');
  process.stdout.write(`module: ${deflated.length} bytes deflated, ${bytes.length} inflated\n`);
  return bytes;
}

async function instantiate(bytes) {
  // As the page runs the program: a stop throws through the program's calls.
  const leave = Symbol('leave program');
  let wasm = null;
  const imports = {vpc: {
    call_program() {
      const stackPointer = wasm.__stack_pointer.value;
      try {
        wasm.vpc_run_program();
      } catch (thrown) {
        if (thrown !== leave) throw thrown;
      } finally {
        wasm.__stack_pointer.value = stackPointer;
      }
    },
    leave_program() { throw leave; },
  }};
  wasm = (await WebAssembly.instantiate(bytes, imports)).instance.exports;
  wasm._initialize();
  return wasm;
}

function recordRun(wasm) {
  assert.strictEqual(wasm.dl07_new_run(0, 0, 0, 0), 1, 'the run goes to its end');
  const count = wasm.dl07_speaker_change_count();
  const at = wasm.dl07_speaker_timeline();
  return {timeline: new Float64Array(wasm.memory.buffer, at, count * 3).slice(), end: wasm.dl07_end_clock()};
}

// The page's query, handed to the module as the page hands it over.
function readQuery(wasm, query) {
  const bytes = Buffer.from(query);
  new Uint8Array(wasm.memory.buffer, wasm.dl07_text(bytes.length), bytes.length).set(bytes);
  assert.strictEqual(wasm.dl07_read_settings(), 1, `the module takes ?${query}`);
}

// The whole run's sound, fed to the synthesizer as the page feeds it.
function render(wasm, {timeline, end}, rate, filtered) {
  const samples = new Float32Array(Math.ceil((end / CLOCK_HZ) * rate));
  readQuery(wasm, `speaker=${filtered ? 'filtered' : 'raw'}`);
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

(async () => {
  fs.rmSync(outDir, {recursive: true, force: true});
  fs.mkdirSync(outDir, {recursive: true});
  const wasm = await instantiate(moduleBytes());
  const run = recordRun(wasm);
  const timelinePath = path.join(outDir, 'timeline.f64');
  fs.writeFileSync(timelinePath, Buffer.from(run.timeline.buffer));
  for (const rate of [48000, 44100]) {
    for (const filtered of [true, false]) {
      const soundPath = path.join(outDir, `sound-${rate}-${filtered ? 'filtered' : 'raw'}.f32`);
      fs.writeFileSync(soundPath, Buffer.from(render(wasm, run, rate, filtered).buffer));
      const checked = spawnSync(webCheck, ['synth', timelinePath, String(run.end), String(rate),
                                           filtered ? 'filtered' : 'raw', soundPath],
                                {encoding: 'utf8', timeout: TOOL_MS});
      assert.strictEqual(checked.status, 0, `the page's synthesizer at ${rate} Hz: ${checked.stderr.trim()}`);
      process.stdout.write(`sound: ${checked.stdout}`);
    }
  }

  // Two runs and their sound fill the heap with all a run needs (the
  // recording being made beside the one it replaces); every run after them
  // takes its blocks from the ones freed.
  recordRun(wasm);
  render(wasm, run, 48000, true);
  const settled = wasm.memory.buffer.byteLength;
  for (let i = 0; i < 20; ++i) {
    recordRun(wasm);
    render(wasm, run, 48000, true);
  }
  assert.strictEqual(wasm.memory.buffer.byteLength, settled, 'twenty more runs take no more memory');
  process.stdout.write(`memory: ${settled} bytes, the same after twenty more runs\n`);
})().catch(failure => {
  process.stderr.write(`FAIL: ${failure.message}\n`);
  process.exit(1);
});
