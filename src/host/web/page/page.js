// Dusk Lantern 07 in the browser. The virtual PC runs a whole run at once
// (well under a millisecond) and the page plays the recording against the
// audio clock: the synthesizer renders the run's sound at once too, Web
// Audio plays it from an exact time of its clock, the stage shows the scene
// of the moment. A key at virtual time T runs it again with the key at T,
// which leaves everything before T as it was. Between changes of the picture
// nothing is scheduled but a timer now and then, and once a run is over not
// even that, so the tab goes idle.
//
// The page's script parts, in the order assemble_page.cmake puts them in
// one function: module.js (the program's module), sound.js (the run's sound
// and clock), stage.js (the picture, the words, full screen), keys.js, and
// this, which plays a run on them.
const CLOCK_HZ = 1193182;
const START_LINE = 'Click or press a key to start';
const AGAIN_LINE = 'Click or press a key to play again';
const TOUCH_START_LINE = 'Tap or press a key to start';
const TOUCH_AGAIN_LINE = 'Tap or press a key to play again';
const NO_SOUND_LINE = 'The sound did not start: playing without it';
// The blank screen DOS leaves stays this long before the offer to play again.
const BLANK_AT_END_MS = 1500;
// Closer than this to the next change, the page waits for it frame by
// frame: a timer under load fires late, and one that wakes this early
// rarely delays the change.
const FRAME_BY_FRAME_MS = 250;
// Further from it, the page sleeps on timers of this length at the most,
// and reckons again each time one fires: a timer comes late in proportion
// to its length (one engine's, by some 6 %), and a short one's lateness
// stays within the frame-by-frame wait.
const LONGEST_SLEEP_MS = 1000;
// A frame that has not come by then (a hidden tab, an iframe out of
// sight) is taken by a timer.
const FRAME_FALLBACK_MS = 250;

const root = document.documentElement;
const stage = pageStage();
const speaker = pageSound(CLOCK_HZ);
const keys = pageKeys({state: () => root.dataset.state, start: () => startRun(true), toRun: keyToRun,
                       toggleFullScreen: stage.toggleFullScreen});
let program = null;   // the module (module.js)
let wasm = null;      // its exports
let run = null;       // the run being played: its end, the scene last shown, its sound and clock
let lastRunClocks = 0;
let wake = 0, frame = 0, offer = 0;

function setState(state) { root.dataset.state = state; }

function speakerTimeline() {
  const count = wasm.dl07_speaker_change_count();
  // The call first: it may grow the memory, which leaves a view taken before it empty.
  const at = wasm.dl07_speaker_timeline();
  return new Float64Array(wasm.memory.buffer, at, count * 3).slice();
}

// A setting or a run the page cannot play: one line, and nothing plays.
function refuse(text) {
  stopRun();
  setState('refused');
  stage.showNotice(text);
}

// --- playing a run ----------------------------------------------------
// `byVisitor`: started by a click, a tap or a key, inside which the
// browser lets the sound start.
async function startRun(byVisitor) {
  clearTimeout(offer);
  const now = new Date();
  if (!wasm.dl07_new_run(now.getHours(), now.getMinutes(), now.getSeconds(), Math.floor(now.getMilliseconds() / 10))) {
    refuse(program.message());
    return;
  }
  keys.clear();
  const end = wasm.dl07_end_clock();
  const thisRun = {end, shown: -1, marked: false, sound: speaker.forRun(wasm, speakerTimeline(), end)};
  run = thisRun;
  setState('playing');
  stage.say('');
  // The clock starts once it is known whether sound comes with it.
  await thisRun.sound.start(byVisitor, {waiting: () => stage.showNotice(''), unheard: () => stage.showNotice(NO_SOUND_LINE)});
  if (run === thisRun) tick();
}

function stopRun() {
  if (run) run.sound.stop();
  run = null;
  clearTimeout(wake);
  cancelAnimationFrame(frame);
}

// Shows the scene of the moment, then sleeps until just before the next
// change: on timers through long still scenes, frame by frame near one.
// Each frame shows the scene that follows the last one shown, or the
// scene of the moment if that is the same or older: a late timer or a
// slow frame delays the scenes it slept through, one a frame until the
// page has caught up, and never leaves out a step of a fade or a screen.
// A hidden tab shows nothing, and goes straight to the moment.
function tick() {
  clearTimeout(wake);
  cancelAnimationFrame(frame);
  if (!run) return;
  const clock = run.sound.seconds() * CLOCK_HZ;
  run.sound.follow(clock);
  const due = wasm.dl07_scene_at(Math.min(clock, run.end));
  const scene = document.hidden ? due : Math.min(due, run.shown + 1);
  if (scene !== stage.shown) stage.showScene(scene);
  run.shown = scene;
  if (!run.marked) {
    run.marked = true;
    performance.mark('dl07-run-first-frame');
  }
  if (scene < due) {
    nextFrame();
    return;
  }
  if (clock >= run.end) {
    finishRun();
    return;
  }
  const next = Math.min(wasm.dl07_scene_clock(scene + 1), run.end);
  const waitMs = ((next - clock) / CLOCK_HZ) * 1000;
  if (waitMs > FRAME_BY_FRAME_MS) wake = setTimeout(tick, Math.min(waitMs - FRAME_BY_FRAME_MS, LONGEST_SLEEP_MS));
  else nextFrame();
}

// A hidden tab gets no frames; the timer keeps its run going to the end,
// so that the sound rests there too.
function nextFrame() {
  frame = requestAnimationFrame(tick);
  wake = setTimeout(tick, FRAME_FALLBACK_MS);
}

// The end, once its blank screen (what DOS leaves) is up: the offer to play again.
function finishRun() {
  lastRunClocks = run.end;
  run.sound.finish();
  stopRun();
  setState('ended');
  speaker.idle();
  offer = setTimeout(() => { if (!run) stage.showNotice(stage.touchScreen() ? TOUCH_AGAIN_LINE : AGAIN_LINE); }, BLANK_AT_END_MS);
}

// The run again with the key in it, and the sound told of the new timeline.
function keyToRun(scancode, ascii) {
  if (!run) return;
  const clock = Math.round(run.sound.seconds() * CLOCK_HZ);
  if (!wasm.dl07_key(clock, scancode, ascii)) {
    refuse(program.message());
    return;
  }
  run.end = wasm.dl07_end_clock();
  run.sound.keyed(speakerTimeline(), run.end);
  stage.forget();  // the scenes from the key on are new
  tick();
}

// --- start ------------------------------------------------------------
// The module reads the parameters it knows from the query as the browser
// has parsed it.
function readQuery() {
  program.putText(new URLSearchParams(location.search).toString());
  return wasm.dl07_read_settings() === 1;
}

async function open() {
  program = await loadProgram();
  wasm = program.exports;
  stage.drawWith(program);
  if (!readQuery()) {
    refuse(program.message());
    return;
  }
  keys.listen();
  stage.listen(() => {
    const state = root.dataset.state;
    if (state === 'waiting' || state === 'ended') startRun(true);
  });
  // Sound that was not allowed at the start comes with the visitor's first click, tap or key.
  const joinSoundLater = () => { if (run) run.sound.joinLater(); };
  addEventListener('click', joinSoundLater, true);
  addEventListener('keydown', joinSoundLater, true);
  if (wasm.dl07_starts_at_once() === 1) {
    startRun(false);
  } else {
    setState('waiting');
    stage.showNotice(stage.touchScreen() ? TOUCH_START_LINE : START_LINE);
  }
}

// For pages that embed this one, and for tests: what is playing, and the
// sound a run made.
window.dl07 = Object.freeze({
  get state() { return root.dataset.state; },
  get seconds() { return run && run.sound.started ? Math.max(0, run.sound.seconds()) : null; },
  get runSeconds() { return (run ? run.end : lastRunClocks) / CLOCK_HZ; },
  get sound() { return run && run.sound.heard ? 'playing' : 'silent'; },
  // Call before a run starts; the promise gets the run's samples once it
  // falls quiet or ends.
  keepSound: () => speaker.keep(),
});

// Without the module the stage cannot draw its line: the status says it on the stage instead.
open().catch(failure => {
  setState('refused');
  const reason = typeof WebAssembly === 'object' ? failure.message : 'its WebAssembly is switched off or missing';
  const line = 'This browser cannot run the intro: ' + reason;
  if (program) stage.showNotice(line);
  else stage.sayWithoutModule(line);
});
