'use strict';
// Dusk Lantern 07 in the browser. The virtual PC runs a whole run at once
// (well under a millisecond) and the page plays the recording against the
// audio clock: the synthesizer renders the run's sound at once too, Web
// Audio plays it from an exact time of its clock, the stage shows the scene
// of the moment. A key at virtual time T runs it again with the key at T,
// which leaves everything before T as it was. Between changes of the picture
// nothing is scheduled but one timer, and once a run is over not even that,
// so the tab goes idle.
(() => {
  const CLOCK_HZ = 1193182;
  const SAMPLE_RATE = 48000;
  const START_LINE = 'Click or press a key to start';
  const AGAIN_LINE = 'Click or press a key to play again';
  const TOUCH_START_LINE = 'Tap or press a key to start';
  const TOUCH_AGAIN_LINE = 'Tap or press a key to play again';
  const NO_SOUND_LINE = 'The sound did not start: playing without it';
  // The blank screen DOS leaves stays this long before the offer to play again.
  const BLANK_AT_END_MS = 1500;
  // A start by the visitor waits this long for the sound device, which may
  // take more than a second to come up, so that the run begins with its
  // first note; then the page says so and plays silently.
  const SOUND_START_LIMIT_MS = 4000;
  // How long the line saying so stays before the silent run.
  const NO_SOUND_NOTICE_MS = 2000;
  // A start of the page's own (start=auto), which the browser may never let
  // sound, waits this long, unless the browser says it lets sound start.
  const SOUND_WAIT_MS = 400;
  // The audio clock is read this often while the sound comes up, and must
  // keep pace with the page's clock this long before a run goes by it.
  const CLOCK_CHECK_MS = 50;
  const STEADY_CLOCK_MS = 150;
  // An output timestamp older than this is from before a pause of the
  // device, not of the sound now heard.
  const STAMP_AGE_MS = 250;
  // The audio device's buffer: each one wakes the audio threads of the
  // browser once, so longer ones cost less, but the first few buffers after
  // a start are silence the output clock does not count, and with longer
  // ones the heard time stands still long enough to stall the picture where
  // the sound starts or joins.
  const SOUND_LATENCY_S = 0.03;
  // Samples are handed to Web Audio this far ahead of its clock, so that a
  // start or a splice is never in the past when the audio thread gets it.
  const SOUND_LEAD_S = 0.01;
  // A run's first sample, and sound that joins one, are handed this far
  // ahead (see soundStartTime), on a boundary of the audio thread's blocks
  // of samples.
  const SOUND_START_LEAD_S = 0.1;
  const RENDER_QUANTUM = 128;
  // A source that starts the run's sound plays this much silence first: one
  // engine drops a few milliseconds at a source's start on a loaded machine,
  // and they must not be the first note's.
  const SOUND_LEAD_IN_S = 0.05;
  // The synthesizer renders in blocks of this many samples.
  const RENDER_BLOCK = 4096;
  // Closer than this to the next change, the page waits for it frame by
  // frame: a timer under load fires late, and one that wakes this early
  // rarely delays the change.
  const FRAME_BY_FRAME_MS = 250;
  // A frame that has not come by then (a hidden tab, an iframe out of
  // sight) is taken by a timer.
  const FRAME_FALLBACK_MS = 250;
  // After the speaker's last change to off, the small-speaker filter rings
  // out well within this; then the sound rests until a key brings new sound.
  const RING_OUT_CLOCKS = 0.25 * CLOCK_HZ;

  const root = document.documentElement;
  const stage = document.getElementById('stage');
  const canvas = document.getElementById('screen');
  const status = document.getElementById('status');
  const fullScreenButton = document.getElementById('full-screen');
  const painter = canvas.getContext('2d', {alpha: false});

  // Thrown through the program's calls when a run stops (see vpc/run/webassembly.cpp).
  const LEAVE_PROGRAM = Symbol('leave program');
  let wasm = null;      // the module's exports
  let run = null;       // the run being played
  let lastRunClocks = 0;
  let shownScene = -1;  // -1: a notice is on the stage
  let wake = 0, frame = 0, offer = 0;
  let speaker = null;   // the AudioContext, made on the first start
  let keptSound = null;
  const keysDown = new Map();  // code -> scancode, for keys that went down during the run
  let firstFrameMarked = false;

  function setState(state) { root.dataset.state = state; }

  // --- the module -------------------------------------------------------
  function moduleImports() {
    return {vpc: {
      call_program() {
        const stackPointer = wasm.__stack_pointer.value;
        try {
          wasm.vpc_run_program();
        } catch (thrown) {
          if (thrown !== LEAVE_PROGRAM) throw thrown;
        } finally {
          wasm.__stack_pointer.value = stackPointer;
        }
      },
      leave_program() { throw LEAVE_PROGRAM; },
    }};
  }

  // The module is in the page deflated, as base64; the browser's own
  // inflater gives it back.
  function moduleBytes() {
    if (typeof DecompressionStream !== 'function') throw new Error('it has no DecompressionStream');
    const text = atob(document.getElementById('module').textContent.trim());
    const deflated = new Uint8Array(text.length);
    for (let i = 0; i < text.length; ++i) deflated[i] = text.charCodeAt(i);
    return new Response(new Blob([deflated]).stream().pipeThrough(new DecompressionStream('deflate-raw'))).arrayBuffer();
  }

  function putText(text) {
    const bytes = new TextEncoder().encode(text);
    const at = wasm.dl07_text(bytes.length);
    new Uint8Array(wasm.memory.buffer, at, bytes.length).set(bytes);
  }

  function moduleMessage() {
    const bytes = new Uint8Array(wasm.memory.buffer, wasm.dl07_message(), wasm.dl07_message_length());
    return new TextDecoder().decode(bytes);
  }

  // --- the stage --------------------------------------------------------
  // The module's current picture onto the canvas: only what changed, and
  // the canvas laid out on the 4:3 rectangle, which the browser smooths.
  // A palette fade puts a new picture up every frame, so the frame's work
  // is kept to the changed pixels: the layout is touched only when it
  // changes, and the canvas's view of the module's pixels is kept.
  let canvasImage = null;
  let placed = '';
  function showPicture() {
    const ratio = window.devicePixelRatio || 1;
    const width = Math.max(1, Math.round(stage.clientWidth * ratio));
    const height = Math.max(1, Math.round(stage.clientHeight * ratio));
    const at = wasm.dl07_show(width, height);
    const [canvasWidth, canvasHeight, x, y, w, h, pixels, left, top, shownWidth, shownHeight] =
        new Int32Array(wasm.memory.buffer, at, 11);
    if (canvas.width !== canvasWidth || canvas.height !== canvasHeight) {
      canvas.width = canvasWidth;
      canvas.height = canvasHeight;
    }
    const place = [left, top, shownWidth, shownHeight, ratio].join();
    if (place !== placed) {
      placed = place;
      const style = canvas.style;
      style.left = left / ratio + 'px';
      style.top = top / ratio + 'px';
      style.width = shownWidth / ratio + 'px';
      style.height = shownHeight / ratio + 'px';
    }
    if (w > 0 && h > 0) {
      const image = canvasImage;
      if (!image || image.width !== canvasWidth || image.height !== canvasHeight ||
          image.data.buffer !== wasm.memory.buffer || image.data.byteOffset !== pixels) {
        canvasImage = new ImageData(new Uint8ClampedArray(wasm.memory.buffer, pixels, canvasWidth * canvasHeight * 4),
                                    canvasWidth, canvasHeight);
      }
      painter.putImageData(canvasImage, 0, 0, x, y, w, h);
    }
    if (!firstFrameMarked) {
      firstFrameMarked = true;
      performance.mark('dl07-first-frame');
    }
  }

  function showNotice(text) {
    putText(text);
    wasm.dl07_picture_of_notice();
    shownScene = -1;
    showPicture();
    status.textContent = text;
  }

  // The scene, and its words for the screen reader's live region as they
  // appear: the module reads them off the screen as the run drew it.
  function showScene(scene) {
    wasm.dl07_picture_of_scene(scene);
    shownScene = scene;
    showPicture();
    wasm.dl07_words_of_scene(scene);
    const words = moduleMessage();
    if (status.textContent !== words) status.textContent = words;
  }

  // A setting or a run the page cannot play: one line, and nothing plays.
  function refuse(text) {
    stopRun();
    setState('refused');
    showNotice(text);
  }

  // --- the sound --------------------------------------------------------
  function speakerTimeline() {
    const count = wasm.dl07_speaker_change_count();
    // The call first: it may grow the memory, which leaves a view taken before it empty.
    const at = wasm.dl07_speaker_timeline();
    return new Float64Array(wasm.memory.buffer, at, count * 3).slice();
  }

  function sameTimeline(a, b) {
    if (a.length !== b.length) return false;
    for (let i = 0; i < a.length; ++i) if (a[i] !== b[i]) return false;
    return true;
  }

  // The clock from which the run makes no more sound: past the speaker's
  // last change, if that switched it off.
  function quietFrom(timeline) {
    const n = timeline.length;
    if (n === 0) return 0;
    return timeline[n - 1] === 0 ? timeline[n - 3] + RING_OUT_CLOCKS : Infinity;
  }

  // The run's sound from its first sample until it falls quiet or ends, by
  // the synthesizer dl07 and dl07-capture use: a whole run's takes a few
  // milliseconds, so it is rendered at once and played as one buffer, and
  // the audio thread only copies samples.
  function renderSound(timeline, endClock, rate) {
    const until = Math.min(quietFrom(timeline), endClock);
    const samples = new Float32Array(Math.max(0, Math.ceil((until / CLOCK_HZ) * rate)));
    wasm.speaker_open(rate, wasm.dl07_speaker_filtered());
    let next = 0, lastClock = 0;
    for (let done = 0; done < samples.length; done += RENDER_BLOCK) {
      const count = Math.min(RENDER_BLOCK, samples.length - done);
      const needed = wasm.speaker_clock_needed(count);
      for (; next * 3 < timeline.length && timeline[next * 3] < needed; ++next) {
        lastClock = Math.max(timeline[next * 3], lastClock);
        wasm.speaker_add(lastClock, timeline[next * 3 + 1], timeline[next * 3 + 2]);
      }
      const at = wasm.speaker_render(count);
      samples.set(new Float32Array(wasm.memory.buffer, at, count), done);
    }
    return samples;
  }

  // True once the context plays: it says it runs and its clock keeps pace
  // with the page's (an engine can say it runs a while before its device
  // takes samples, and one lets its clock stand still for half a second
  // while its output fills, then jump); false after `ms`.
  function soundComesUp(context, ms = Infinity) {
    return new Promise(resolve => {
      let poll = 0, limit = 0, last = null, steadySince = null;
      const done = up => {
        context.removeEventListener('statechange', check);
        clearTimeout(poll);
        clearTimeout(limit);
        resolve(up);
      };
      function check() {
        clearTimeout(poll);
        if (context.state !== 'running') {
          last = steadySince = null;
          return;
        }
        const wall = performance.now(), clock = context.currentTime;
        if (last && wall - last.wall >= CLOCK_CHECK_MS) {
          const pace = (clock - last.clock) * 1000 / (wall - last.wall);
          if (pace < 0.5 || pace > 2) steadySince = null;
          else if (steadySince === null) steadySince = last.wall;
          last = {wall, clock};
        } else if (!last) {
          last = {wall, clock};
        }
        if (steadySince !== null && wall - steadySince >= STEADY_CLOCK_MS) return done(true);
        poll = setTimeout(check, CLOCK_CHECK_MS);
      }
      context.addEventListener('statechange', check);
      if (ms !== Infinity) limit = setTimeout(() => done(false), ms);
      check();
    });
  }

  // Where the browser tells whether it lets sound start without a gesture.
  function soundAllowedUnasked() {
    return typeof navigator.getAutoplayPolicy === 'function' && navigator.getAutoplayPolicy('audiocontext') === 'allowed';
  }

  // The AudioContext, made on the first start (inside the visitor's click
  // or key where there is one, which lets the sound play); the capture's
  // rate where the browser offers it, else the device's own.
  function openSpeaker() {
    if (speaker) {
      if (speaker.state === 'suspended') speaker.resume().catch(() => {});
      return speaker;
    }
    for (const options of [{sampleRate: SAMPLE_RATE, latencyHint: SOUND_LATENCY_S}, {latencyHint: SOUND_LATENCY_S}]) {
      try {
        speaker = new AudioContext(options);
        break;
      } catch (failure) {
        // no sound this way
      }
    }
    if (speaker) speaker.resume().catch(() => {});
    return speaker;
  }

  function speakerPlays() { return speaker !== null && speaker.state === 'running'; }

  // The output's own timestamp where it holds: recent, not from the future
  // and not ahead of the clock (one engine's performanceTime runs at twice
  // the page's, another keeps the stamp of before a pause for a while).
  // Once a stamp has come from the future, none is taken any more, so that
  // the heard time does not swing between two reckonings.
  let stampsHold = true;
  function outputStamp() {
    const stamp = stampsHold && speaker.getOutputTimestamp ? speaker.getOutputTimestamp() : null;
    if (!stamp || !(stamp.performanceTime > 0)) return null;
    const age = performance.now() - stamp.performanceTime;
    if (age < -1) stampsHold = false;
    return age >= 0 && age < STAMP_AGE_MS && stamp.contextTime <= speaker.currentTime ? stamp : null;
  }

  // The context time of the sample the listener hears now.
  function heardContextTime() {
    const stamp = outputStamp();
    if (stamp) return stamp.contextTime + (performance.now() - stamp.performanceTime) / 1000;
    return speaker.currentTime - (speaker.outputLatency || speaker.baseLatency || 0);
  }

  // The next sample's time of the audio clock that the audio thread will
  // surely not have passed when it gets what is scheduled now.
  function nextSoundTime() {
    const rate = speaker.sampleRate;
    return Math.ceil((speaker.currentTime + SOUND_LEAD_S) * rate) / rate;
  }

  // Where a run's sound, or sound that joins one, begins: further ahead (an
  // engine whose clock is read in steps may have rendered past the next
  // sample already), on the first sample of one of the audio thread's
  // blocks (one engine drops what a source would play before the first
  // block boundary it starts in, which cut the first note's start).
  function soundStartTime() {
    const rate = speaker.sampleRate;
    return Math.ceil(((speaker.currentTime + SOUND_START_LEAD_S) * rate) / RENDER_QUANTUM) * RENDER_QUANTUM / rate;
  }

  // The run's sound from context time `at` on, in place of what was to play
  // from then: the samples of the same clock, run.soundOrigin being sample 0.
  // `leadIn`: seconds of silence the source plays first, where there is
  // time for them before `at`.
  function playSound(at, leadIn = 0) {
    const rate = speaker.sampleRate;
    let first = Math.round((at - run.soundOrigin) * rate);
    if (first < 0) {
      at = run.soundOrigin;
      first = 0;
    }
    if (run.source) run.source.stop(at);
    run.source = null;
    if (first >= run.sound.length) return;
    const pad = Math.max(0, Math.floor(Math.min(leadIn, at - speaker.currentTime - SOUND_LEAD_S) * rate));
    const buffer = speaker.createBuffer(1, pad + run.sound.length - first, rate);
    buffer.copyToChannel(run.sound.subarray(first), 0, pad);
    if (run.handed) run.handed.push({first, buffer, pad});
    const source = speaker.createBufferSource();
    source.buffer = buffer;
    source.connect(speaker.destination);
    source.start(at - pad / rate);
    run.source = source;
  }

  // The run again after a key: the same up to the key, so what has been
  // handed to Web Audio stays, and the new sound takes over from the next
  // sample it can take.
  function newSound(timeline) {
    run.timeline = timeline;
    if (!speaker) return;
    const sound = renderSound(timeline, run.end, speaker.sampleRate);
    if (run.soundOrigin !== null && speakerPlays()) {
      const at = nextSoundTime();
      const kept = Math.max(0, Math.min(Math.round((at - run.soundOrigin) * speaker.sampleRate), sound.length, run.sound.length));
      sound.set(run.sound.subarray(0, kept));
      run.sound = sound;
      playSound(at);
    } else {
      run.sound = sound;
      wakeSound();
    }
  }

  // The samples the run played, for a page that asked to keep them: read
  // back from the buffers Web Audio was given, each at its place in the run,
  // a later one taking over from where it starts.
  function giveKeptSound(thisRun) {
    if (!keptSound || keptSound.given || !thisRun.handed) return;
    keptSound.given = true;
    const samples = new Float32Array(thisRun.sound ? thisRun.sound.length : 0);
    for (const {first, buffer, pad} of thisRun.handed)
      if (first < samples.length) samples.set(buffer.getChannelData(0).subarray(pad, pad + samples.length - first), first);
    keptSound.resolve(samples);
  }

  // --- the run's clock --------------------------------------------------
  // Seconds into the run, as the visitor hears it; the audio clock leads
  // while sound plays, the page's own clock keeps the same time otherwise.
  function runSeconds() {
    if (!run.started) return 0;
    let seconds;
    if (run.soundOrigin !== null && speakerPlays()) {
      // Between the audio clock's steps, and while it stands still as one
      // engine's does for half a second after its sound comes up (its
      // output plays on meanwhile), the page's clock carries its last pace.
      const heard = heardContextTime() - run.soundOrigin;
      if (heard !== run.lastHeard) {
        run.lastHeard = heard;
        run.origin = performance.now() - heard * 1000;
      }
      seconds = (performance.now() - run.origin) / 1000;
    } else {
      seconds = (performance.now() - run.origin) / 1000;
    }
    seconds = Math.max(seconds, run.lastSeconds);
    run.lastSeconds = seconds;
    return seconds;
  }

  // Sound that comes up while a run is going joins it where it is.
  function joinSound() {
    if (!run || !run.started || run.soundOrigin !== null || !speakerPlays()) return;
    if (!run.sound) run.sound = renderSound(run.timeline, run.end, speaker.sampleRate);
    run.soundOrigin = heardContextTime() - runSeconds();
    playSound(soundStartTime(), SOUND_LEAD_IN_S);
  }

  // Nothing more to hear: the audio clock stops and the page's own clock,
  // kept in step with it, goes on, which leaves the audio threads idle.
  function restSound() {
    run.soundOrigin = null;
    run.source = null;
    run.resting = true;
    giveKeptSound(run);
    if (speaker.state === 'running') speaker.suspend().catch(() => {});
  }

  // A key brought sound back after the rest.
  function wakeSound() {
    if (!run.resting || runSeconds() * CLOCK_HZ >= run.quiet) return;
    run.resting = false;
    const context = openSpeaker();
    if (context) soundComesUp(context, SOUND_START_LIMIT_MS).then(up => { if (up) joinSound(); });
  }

  // --- playing a run ----------------------------------------------------
  // `byVisitor`: started by a click, a tap or a key, inside which the
  // browser lets the sound start.
  async function startRun(byVisitor) {
    clearTimeout(offer);
    const now = new Date();
    if (!wasm.dl07_new_run(now.getHours(), now.getMinutes(), now.getSeconds(), Math.floor(now.getMilliseconds() / 10))) {
      refuse(moduleMessage());
      return;
    }
    keysDown.clear();
    // The clock starts once it is known whether sound comes with it.
    const timeline = speakerTimeline();
    const thisRun = {origin: performance.now(), soundOrigin: null, lastSeconds: 0, end: wasm.dl07_end_clock(), shown: -1,
                     timeline, quiet: quietFrom(timeline), sound: null, source: null, resting: false, started: false,
                     handed: keptSound && !keptSound.given ? [] : null};
    run = thisRun;
    setState('playing');
    status.textContent = '';
    const context = openSpeaker();
    if (context) {
      thisRun.sound = renderSound(timeline, thisRun.end, context.sampleRate);
      // The run begins once its sound can begin with it, on the audio
      // clock: a device that takes its time must not cost the first notes.
      const expectSound = byVisitor || soundAllowedUnasked();
      if (expectSound && !speakerPlays()) showNotice('');
      let withSound = await soundComesUp(context, expectSound ? SOUND_START_LIMIT_MS : SOUND_WAIT_MS);
      if (run !== thisRun) return;
      if (!withSound && expectSound) {
        showNotice(NO_SOUND_LINE);
        withSound = await soundComesUp(context, NO_SOUND_NOTICE_MS);
        if (run !== thisRun) return;
      }
      if (withSound) {
        // The sound's first sample is where the run begins.
        thisRun.soundOrigin = soundStartTime();
        playSound(thisRun.soundOrigin, SOUND_LEAD_IN_S);
        thisRun.origin = performance.now() + (thisRun.soundOrigin - heardContextTime()) * 1000;
      } else {
        thisRun.origin = performance.now();
        soundComesUp(context).then(() => { if (run === thisRun) joinSound(); });
      }
    }
    thisRun.started = true;
    tick();
  }

  function stopRun() {
    if (run && run.source) run.source.stop();
    run = null;
    clearTimeout(wake);
    cancelAnimationFrame(frame);
  }

  // Shows the scene of the moment, then sleeps until just before the next
  // change: on a timer through long still scenes, frame by frame near one.
  // Each frame shows the scene that follows the last one shown, or the
  // scene of the moment if that is the same or older: a late timer or a
  // slow frame delays the scenes it slept through, one a frame until the
  // page has caught up, and never leaves out a step of a fade or a screen.
  // A hidden tab shows nothing, and goes straight to the moment.
  function tick() {
    clearTimeout(wake);
    cancelAnimationFrame(frame);
    if (!run) return;
    const clock = runSeconds() * CLOCK_HZ;
    if (run.soundOrigin !== null && clock >= run.quiet && speakerPlays()) restSound();
    const due = wasm.dl07_scene_at(Math.min(clock, run.end));
    const scene = document.hidden ? due : Math.min(due, run.shown + 1);
    if (scene !== shownScene) showScene(scene);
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
    if (waitMs > FRAME_BY_FRAME_MS) wake = setTimeout(nextFrame, waitMs - FRAME_BY_FRAME_MS);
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
    giveKeptSound(run);
    stopRun();
    setState('ended');
    if (speaker) {
      const context = speaker;
      setTimeout(() => { if (!run && context.state === 'running') context.suspend().catch(() => {}); }, 250);
    }
    offer = setTimeout(() => { if (!run) showNotice(touchScreen() ? TOUCH_AGAIN_LINE : AGAIN_LINE); }, BLANK_AT_END_MS);
  }

  // --- keys -------------------------------------------------------------
  // Set-1 make codes by the position of the key, a US keyboard's main block
  // in order, then the keys a PC sends with an 0xE0 prefix as their twins.
  const SCANCODES = {};
  ('Escape Digit1 Digit2 Digit3 Digit4 Digit5 Digit6 Digit7 Digit8 Digit9 Digit0 Minus Equal Backspace Tab ' +
   'KeyQ KeyW KeyE KeyR KeyT KeyY KeyU KeyI KeyO KeyP BracketLeft BracketRight Enter ControlLeft ' +
   'KeyA KeyS KeyD KeyF KeyG KeyH KeyJ KeyK KeyL Semicolon Quote Backquote ShiftLeft Backslash ' +
   'KeyZ KeyX KeyC KeyV KeyB KeyN KeyM Comma Period Slash ShiftRight NumpadMultiply AltLeft Space CapsLock ' +
   'F1 F2 F3 F4 F5 F6 F7 F8 F9 F10 NumLock ScrollLock Numpad7 Numpad8 Numpad9 NumpadSubtract ' +
   'Numpad4 Numpad5 Numpad6 NumpadAdd Numpad1 Numpad2 Numpad3 Numpad0 NumpadDecimal')
      .split(' ').forEach((code, i) => { SCANCODES[code] = i + 1; });
  Object.assign(SCANCODES, {
    IntlBackslash: 0x56, F11: 0x57, F12: 0x58, NumpadEnter: 0x1C, ControlRight: 0x1D, NumpadDivide: 0x35,
    AltRight: 0x38, Home: 0x47, ArrowUp: 0x48, PageUp: 0x49, ArrowLeft: 0x4B, ArrowRight: 0x4D, End: 0x4F,
    ArrowDown: 0x50, PageDown: 0x51, Insert: 0x52, Delete: 0x53,
  });
  const CONTROL_CHARACTERS = {Enter: 13, NumpadEnter: 13, Backspace: 8, Tab: 9, Escape: 27};

  // No key with Ctrl or Alt held reaches the run (those are the browser's),
  // so none types a control code.
  function asciiOf(event) {
    if (CONTROL_CHARACTERS[event.code] !== undefined) return CONTROL_CHARACTERS[event.code];
    if (event.key.length !== 1) return 0;
    const code = event.key.charCodeAt(0);
    return code < 0x80 ? code : 0;
  }

  // The run again with the key in it, and the sound told of the new timeline.
  function keyToRun(scancode, ascii) {
    const clock = Math.round(runSeconds() * CLOCK_HZ);
    if (!wasm.dl07_key(clock, scancode, ascii)) {
      refuse(moduleMessage());
      return;
    }
    run.end = wasm.dl07_end_clock();
    const timeline = speakerTimeline();
    run.quiet = quietFrom(timeline);
    if (!sameTimeline(timeline, run.timeline)) newSound(timeline);
    shownScene = -2;  // the scenes from the key on are new
    tick();
  }

  const isFullScreenKey = event =>
    event.code === 'F11' || (event.altKey && (event.code === 'Enter' || event.code === 'NumpadEnter'));
  const swallowed = new Set();
  // Keys that only change what the others mean: alone, they start nothing,
  // and the page keeps none of them from the browser or the system.
  const MODIFIERS = new Set(['ShiftLeft', 'ShiftRight', 'ControlLeft', 'ControlRight', 'AltLeft', 'AltRight',
                             'MetaLeft', 'MetaRight', 'CapsLock', 'NumLock', 'ScrollLock']);
  // What the browser and the system do with keys (back, reload, the
  // developer tools, moving the focus, switching windows) stays theirs:
  // such a key neither starts the intro nor reaches its run. Ctrl, Alt and
  // Meta go down first in each of those, so they are theirs too, alone or
  // with others. F11 and Alt+Enter are the page's own where it may go full
  // screen.
  const CHORD_KEYS = new Set(['ControlLeft', 'ControlRight', 'AltLeft', 'AltRight', 'MetaLeft', 'MetaRight']);
  const isBrowserKey = event =>
    event.altKey || event.ctrlKey || event.metaKey || CHORD_KEYS.has(event.code) ||
    /^F\d+$/.test(event.code) || event.code === 'Tab';
  const pressesButton = event =>
    event.target instanceof HTMLButtonElement && ['Enter', 'NumpadEnter', 'Space'].includes(event.code);

  function keyDown(event) {
    if (isFullScreenKey(event) && document.fullscreenEnabled) {
      event.preventDefault();
      swallowed.add(event.code);
      if (!event.repeat) toggleFullScreen();
      return;
    }
    // The browser's keys are the browser's, and a focused button takes the
    // keys that press it, as any button does.
    if (isBrowserKey(event) || pressesButton(event)) return;
    if (event.code === 'Escape' && document.fullscreenElement) {
      document.exitFullscreen().catch(() => {});
      return;
    }
    const state = root.dataset.state;
    if (state === 'waiting' || state === 'ended') {
      // Escape is the key to leave things, never to start one.
      if (event.repeat || MODIFIERS.has(event.code) || event.code === 'Escape') return;
      event.preventDefault();
      startRun(true);
      return;
    }
    if (state !== 'playing' || !run) return;
    if (!MODIFIERS.has(event.code)) event.preventDefault();
    const scancode = SCANCODES[event.code];
    if (scancode === undefined || event.repeat || keysDown.has(event.code)) return;
    keysDown.set(event.code, scancode);
    keyToRun(scancode, asciiOf(event));
  }

  function keyUp(event) {
    if (swallowed.delete(event.code)) return;
    const scancode = keysDown.get(event.code);
    if (scancode === undefined) return;
    keysDown.delete(event.code);
    if (run) keyToRun(scancode | 0x80, 0);
  }

  // --- pointer and full screen ------------------------------------------
  function toggleFullScreen() {
    if (document.fullscreenElement) document.exitFullscreen().catch(() => {});
    else stage.requestFullscreen({navigationUI: 'hide'}).catch(() => {});
  }

  // The button's icon, label and tip tell what it will do.
  const fullScreenIcon = fullScreenButton.querySelector('path');
  const ENTER_FULL_SCREEN_ICON = fullScreenIcon.getAttribute('d');
  const LEAVE_FULL_SCREEN_ICON = 'M5 1v4H1M11 1v4h4M15 11h-4v4M1 11h4v4';
  function followFullScreen() {
    const full = document.fullscreenElement !== null;
    const label = full ? 'Leave full screen' : 'Full screen';
    fullScreenButton.setAttribute('aria-label', label);
    fullScreenButton.title = label + ' (F11)';
    fullScreenIcon.setAttribute('d', full ? LEAVE_FULL_SCREEN_ICON : ENTER_FULL_SCREEN_ICON);
  }

  // The button shows while a pointer is about: when a mouse moves, and on a
  // touch, which moves nothing; a finger gets longer to find it.
  let pointerQuiet = 0;
  function pointerActive(event) {
    stage.classList.add('pointer-active');
    clearTimeout(pointerQuiet);
    pointerQuiet = setTimeout(() => stage.classList.remove('pointer-active'), event.pointerType === 'mouse' ? 2000 : 4000);
  }

  // The run starts on the click, which every engine counts as a gesture
  // that lets sound start, a tap's too; a touch's pointerdown is not one.
  function clicked(event) {
    if (event.button !== 0 || fullScreenButton.contains(event.target)) return;
    const state = root.dataset.state;
    if (state === 'waiting' || state === 'ended') startRun(true);
  }

  // The lines say tap where the visitor touches, or, before anything is
  // touched, where the screen's pointer is a finger.
  let lastPointer = '';
  const touchScreen = () => (lastPointer ? lastPointer === 'touch' : matchMedia('(pointer: coarse)').matches);

  // A zoom or a move to another screen changes the device pixels, and with
  // them the whole-number blow-up, without resizing the window.
  function followPixelRatio() {
    const ratio = matchMedia(`(resolution: ${window.devicePixelRatio || 1}dppx)`);
    ratio.addEventListener('change', () => {
      showPicture();
      followPixelRatio();
    }, {once: true});
  }

  // --- start ------------------------------------------------------------
  function readQuery() {
    const query = new URLSearchParams(location.search);
    const names = ['time', 'speaker', 'start'];
    let present = 0;
    names.forEach((name, i) => { if (query.has(name)) present |= 1 << i; });
    putText(names.map(name => query.get(name) || '').join('\0'));
    return wasm.dl07_read_settings(present) === 1;
  }

  async function open() {
    wasm = (await WebAssembly.instantiate(await moduleBytes(), moduleImports())).instance.exports;
    wasm._initialize();
    if (!readQuery()) {
      refuse(moduleMessage());
      return;
    }
    addEventListener('keydown', keyDown);
    addEventListener('keyup', keyUp);
    addEventListener('resize', () => showPicture());
    followPixelRatio();
    stage.addEventListener('click', clicked);
    addEventListener('pointerdown', event => { lastPointer = event.pointerType || 'mouse'; }, true);
    stage.addEventListener('pointerdown', pointerActive);
    stage.addEventListener('pointermove', pointerActive);
    fullScreenButton.hidden = !document.fullscreenEnabled;
    fullScreenButton.addEventListener('pointerdown', event => event.stopPropagation());
    fullScreenButton.addEventListener('click', event => {
      toggleFullScreen();
      // Clicked or tapped, it gives the keys back to the intro; pressed by a key, it keeps the focus.
      if (event.detail > 0) fullScreenButton.blur();
    });
    document.addEventListener('fullscreenchange', followFullScreen);
    // Sound that was not allowed at the start comes with the visitor's first click, tap or key.
    addEventListener('click', joinSoundLater, true);
    addEventListener('keydown', joinSoundLater, true);
    if (wasm.dl07_starts_at_once() === 1) {
      startRun(false);
    } else {
      setState('waiting');
      showNotice(touchScreen() ? TOUCH_START_LINE : START_LINE);
    }
  }

  function joinSoundLater() {
    if (!run || !run.started || run.soundOrigin !== null || runSeconds() * CLOCK_HZ >= run.quiet) return;
    const context = openSpeaker();
    if (context) soundComesUp(context, SOUND_START_LIMIT_MS).then(up => { if (up) joinSound(); });
  }

  // For pages that embed this one, and for tests: what is playing, and the
  // sound a run made.
  window.dl07 = Object.freeze({
    get state() { return root.dataset.state; },
    get seconds() { return run && run.started ? Math.max(0, runSeconds()) : null; },
    get runSeconds() { return (run ? run.end : lastRunClocks) / CLOCK_HZ; },
    get sound() { return speakerPlays() && run && run.soundOrigin !== null ? 'playing' : 'silent'; },
    // Call before a run starts; the promise gets the run's samples once it
    // falls quiet or ends.
    keepSound() {
      let resolve;
      const promise = new Promise(r => { resolve = r; });
      keptSound = {promise, resolve};
      return promise;
    },
  });

  // Without the module the stage cannot draw its line: the status says it on the stage instead.
  open().catch(failure => {
    setState('refused');
    const reason = typeof WebAssembly === 'object' ? failure.message : 'its WebAssembly is switched off or missing';
    status.textContent = 'This browser cannot run the intro: ' + reason;
    if (wasm) {
      showNotice(status.textContent);
    } else {
      status.classList.add('on-stage');
      fullScreenButton.hidden = true;
    }
  });
})();
