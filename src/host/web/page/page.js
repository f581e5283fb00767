'use strict';
// Dusk Lantern 07 in the browser. The virtual PC runs a whole run at once
// (well under a millisecond) and the page plays the recording against the
// audio clock: the worklet renders the speaker's timeline, the stage shows
// the scene of the moment. A key at virtual time T runs it again with the
// key at T, which leaves everything before T as it was. Once a run is over
// nothing is scheduled, so the tab goes idle.
(() => {
  const CLOCK_HZ = 1193182;
  const SAMPLE_RATE = 48000;
  const START_LINE = 'Click or press a key to start';
  const AGAIN_LINE = 'Click or press a key to play again';
  // The blank screen DOS leaves stays this long before the offer to play again.
  const BLANK_AT_END_MS = 1500;
  // A start waits this long for the sound to come up before going on silently.
  const SOUND_WAIT_MS = 400;
  // Closer than this to the next change, the page waits for it frame by frame.
  const FRAME_BY_FRAME_MS = 40;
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
  let wasm = null;      // the module's exports on this thread
  let compiled = null;  // the module, for the worklet's own instance
  let run = null;       // the run being played
  let lastRunClocks = 0;
  let shownScene = -1;  // -1: a notice is on the stage
  let wake = 0, frame = 0, offer = 0;
  let speaker = null;
  let keepSound = false;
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

  function moduleBytes() {
    const text = atob(document.getElementById('module').textContent.trim());
    const bytes = new Uint8Array(text.length);
    for (let i = 0; i < text.length; ++i) bytes[i] = text.charCodeAt(i);
    return bytes;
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
    const place = canvas.style;
    place.left = left / ratio + 'px';
    place.top = top / ratio + 'px';
    place.width = shownWidth / ratio + 'px';
    place.height = shownHeight / ratio + 'px';
    if (w > 0 && h > 0) {
      const rgba = new Uint8ClampedArray(wasm.memory.buffer, pixels, canvasWidth * canvasHeight * 4);
      painter.putImageData(new ImageData(rgba, canvasWidth, canvasHeight), 0, 0, x, y, w, h);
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

  function showScene(scene) {
    wasm.dl07_picture_of_scene(scene);
    shownScene = scene;
    showPicture();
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
    return new Float64Array(wasm.memory.buffer, wasm.dl07_speaker_timeline(), count * 3).slice();
  }

  // The clock from which the run makes no more sound: past the speaker's
  // last change, if that switched it off.
  function quietFrom(timeline) {
    const n = timeline.length;
    if (n === 0) return 0;
    return timeline[n - 1] === 0 ? timeline[n - 3] + RING_OUT_CLOCKS : Infinity;
  }

  function waitUntilRunning(context) {
    if (context.state === 'running') return Promise.resolve();
    return new Promise(resolve => {
      const check = () => {
        if (context.state !== 'running') return;
        context.removeEventListener('statechange', check);
        resolve();
      };
      context.addEventListener('statechange', check);
    });
  }

  // The AudioContext and its worklet, made on the first start (inside the
  // visitor's click or key where there is one, which lets the sound play).
  function openSpeaker() {
    if (speaker) {
      if (speaker.context.state === 'suspended') speaker.context.resume().catch(() => {});
      return speaker;
    }
    // Long buffers wake the audio threads less often, which halves what the
    // sound costs; the picture follows what is heard all the same. The
    // capture's rate where the browser offers it, else the device's own.
    let context = null;
    for (const options of [{sampleRate: SAMPLE_RATE, latencyHint: 'playback'}, {latencyHint: 'playback'}]) {
      try {
        context = new AudioContext(options);
        break;
      } catch (failure) {
        // no sound this way
      }
    }
    if (!context) return null;
    const opened = {context, node: null, ready: null, started: null};
    opened.ready = (async () => {
      // A data: URL, since a page opened from disk may not load its own blob: URLs.
      const source = document.getElementById('speaker-worklet').textContent;
      await context.audioWorklet.addModule('data:text/javascript;charset=utf-8,' + encodeURIComponent(source));
      const node = new AudioWorkletNode(context, 'dl07-speaker', {
        numberOfInputs: 0, numberOfOutputs: 1, outputChannelCount: [1],
        processorOptions: {module: compiled, filtered: wasm.dl07_speaker_filtered() === 1, keep: keepSound},
      });
      await new Promise((resolve, reject) => {
        node.port.onmessage = event => (event.data.ready ? resolve() : reject(new Error(event.data.failed)));
      });
      node.port.onmessage = event => {
        if (event.data.samples && keptSound) keptSound.resolve(event.data.samples);
        if (event.data.started !== undefined && opened.started) opened.started(event.data.started);
      };
      node.connect(context.destination);
      opened.node = node;
      return true;
    })().catch(() => false);
    context.resume().catch(() => {});
    speaker = opened;
    return opened;
  }

  function speakerPlays() {
    return speaker !== null && speaker.node !== null && speaker.context.state === 'running';
  }

  // The context time of the sample the listener hears now.
  function heardContextTime() {
    const context = speaker.context;
    const stamp = context.getOutputTimestamp ? context.getOutputTimestamp() : null;
    if (stamp && stamp.performanceTime > 0) return stamp.contextTime + (performance.now() - stamp.performanceTime) / 1000;
    return context.currentTime - (context.outputLatency || context.baseLatency || 0);
  }

  function tellSpeaker(message) {
    if (speaker && speaker.node) speaker.node.port.postMessage(message);
  }

  // --- the run's clock --------------------------------------------------
  // Seconds into the run, as the visitor hears it; the audio clock leads
  // while sound plays, the page's own clock keeps the same time otherwise.
  function runSeconds() {
    if (!run.started) return 0;
    let seconds;
    if (run.soundOrigin !== null && speakerPlays()) {
      seconds = heardContextTime() - run.soundOrigin;
      run.origin = performance.now() - seconds * 1000;
    } else {
      seconds = (performance.now() - run.origin) / 1000;
    }
    seconds = Math.max(seconds, run.lastSeconds);
    run.lastSeconds = seconds;
    return seconds;
  }

  // Sound that comes up while a run is going joins it where it is.
  function joinSound() {
    if (!run || run.soundOrigin !== null || !speakerPlays()) return;
    run.soundOrigin = heardContextTime() - runSeconds();
    tellSpeaker({run: {timeline: speakerTimeline(), origin: run.soundOrigin}});
  }

  // Nothing more to hear: the audio clock stops and the page's own clock,
  // kept in step with it, goes on, which leaves the audio thread idle.
  function restSound() {
    run.soundOrigin = null;
    run.resting = true;
    const context = speaker.context;
    const suspend = () => { if (context.state === 'running') context.suspend().catch(() => {}); };
    if (keptSound && !keptSound.asked) {
      keptSound.asked = true;
      tellSpeaker({send: true});
      keptSound.promise.then(suspend);
    } else {
      suspend();
    }
  }

  // A key brought sound back after the rest.
  function wakeSound(clock) {
    if (!run.resting || clock >= run.quiet) return;
    run.resting = false;
    const opened = openSpeaker();
    if (opened) waitUntilRunning(opened.context).then(() => joinSound());
  }

  // --- playing a run ----------------------------------------------------
  async function startRun() {
    clearTimeout(offer);
    const now = new Date();
    if (!wasm.dl07_new_run(now.getHours(), now.getMinutes(), now.getSeconds(), Math.floor(now.getMilliseconds() / 10))) {
      refuse(moduleMessage());
      return;
    }
    keysDown.clear();
    // The clock starts once it is known whether sound comes with it.
    const thisRun = {origin: performance.now(), soundOrigin: null, lastSeconds: 0, end: wasm.dl07_end_clock(),
                     quiet: quietFrom(speakerTimeline()), resting: false, started: false};
    run = thisRun;
    setState('playing');
    status.textContent = '';
    const opened = openSpeaker();
    if (opened) {
      const sounding = opened.ready.then(ok => (ok ? waitUntilRunning(opened.context).then(() => true) : false));
      const late = new Promise(resolve => setTimeout(() => resolve(false), SOUND_WAIT_MS));
      const withSound = await Promise.race([sounding, late]);
      if (run !== thisRun) return;
      // The worklet starts the run with the next samples it renders and says
      // when that is: the sound's first sample is where the run begins.
      const origin = withSound ? await new Promise(resolve => {
        opened.started = resolve;
        setTimeout(() => resolve(null), SOUND_WAIT_MS);
        tellSpeaker({run: {timeline: speakerTimeline(), origin: null}});
      }) : null;
      opened.started = null;
      if (run !== thisRun) return;
      if (origin !== null) {
        thisRun.soundOrigin = origin;
        thisRun.origin = performance.now() + (origin - heardContextTime()) * 1000;
      } else {
        tellSpeaker({stop: true});
        thisRun.origin = performance.now();
        sounding.then(ok => { if (ok && run === thisRun) joinSound(); });
      }
    }
    thisRun.started = true;
    tick();
  }

  function stopRun() {
    run = null;
    clearTimeout(wake);
    cancelAnimationFrame(frame);
    tellSpeaker({stop: true});
  }

  // Shows the scene of the moment, then sleeps until just before the next
  // change: on a timer through long still scenes, frame by frame near one.
  function tick() {
    clearTimeout(wake);
    cancelAnimationFrame(frame);
    if (!run) return;
    const clock = runSeconds() * CLOCK_HZ;
    if (clock >= run.end) {
      finishRun();
      return;
    }
    if (run.soundOrigin !== null && clock >= run.quiet && speakerPlays()) restSound();
    const scene = wasm.dl07_scene_at(clock);
    if (scene !== shownScene) showScene(scene);
    if (!run.marked) {
      run.marked = true;
      performance.mark('dl07-run-first-frame');
    }
    const next = Math.min(wasm.dl07_scene_clock(scene + 1), run.end);
    const waitMs = ((next - clock) / CLOCK_HZ) * 1000;
    if (waitMs > FRAME_BY_FRAME_MS) wake = setTimeout(nextFrame, waitMs - FRAME_BY_FRAME_MS / 2);
    else nextFrame();
  }

  // A hidden tab gets no frames; the timer keeps its run going to the end,
  // so that the sound rests there too.
  function nextFrame() {
    frame = requestAnimationFrame(tick);
    wake = setTimeout(tick, FRAME_BY_FRAME_MS * 2);
  }

  // The end: the blank screen DOS leaves, then the offer to play again.
  function finishRun() {
    lastRunClocks = run.end;
    showScene(wasm.dl07_scene_count() - 1);
    stopRun();
    setState('ended');
    if (keptSound && !keptSound.asked) {
      keptSound.asked = true;
      tellSpeaker({send: true});
    }
    if (speaker) {
      const context = speaker.context;
      setTimeout(() => { if (!run && context.state === 'running') context.suspend().catch(() => {}); }, 250);
    }
    offer = setTimeout(() => { if (!run) showNotice(AGAIN_LINE); }, BLANK_AT_END_MS);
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

  function asciiOf(event) {
    if (event.altKey) return 0;
    if (CONTROL_CHARACTERS[event.code] !== undefined) return CONTROL_CHARACTERS[event.code];
    if (event.key.length !== 1) return 0;
    const code = event.key.charCodeAt(0);
    if (event.ctrlKey && /[a-z]/i.test(event.key)) return (code & 0x1F);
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
    if (run.soundOrigin !== null) tellSpeaker({timeline});
    else wakeSound(clock);
    shownScene = -2;  // the scenes from the key on are new
    tick();
  }

  const isFullScreenKey = event =>
    event.code === 'F11' || (event.altKey && (event.code === 'Enter' || event.code === 'NumpadEnter'));
  const swallowed = new Set();
  const MODIFIERS = new Set(['ShiftLeft', 'ShiftRight', 'ControlLeft', 'ControlRight', 'AltLeft', 'AltRight',
                             'MetaLeft', 'MetaRight', 'CapsLock', 'NumLock', 'ScrollLock', 'Tab']);

  function keyDown(event) {
    if (isFullScreenKey(event) && document.fullscreenEnabled) {
      event.preventDefault();
      swallowed.add(event.code);
      if (!event.repeat) toggleFullScreen();
      return;
    }
    const state = root.dataset.state;
    if (state === 'waiting' || state === 'ended') {
      if (event.repeat || event.ctrlKey || event.metaKey || MODIFIERS.has(event.code)) return;
      event.preventDefault();
      startRun();
      return;
    }
    if (state !== 'playing' || !run) return;
    if (!event.ctrlKey && !event.metaKey && !/^F\d/.test(event.code)) event.preventDefault();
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

  let pointerQuiet = 0;
  function pointerMoved() {
    stage.classList.add('pointer-moved');
    clearTimeout(pointerQuiet);
    pointerQuiet = setTimeout(() => stage.classList.remove('pointer-moved'), 2000);
  }

  function pointerDown(event) {
    if (event.button !== 0) return;
    const state = root.dataset.state;
    if (state === 'waiting' || state === 'ended') startRun();
  }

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
    compiled = await WebAssembly.compile(moduleBytes());
    wasm = (await WebAssembly.instantiate(compiled, moduleImports())).exports;
    wasm._initialize();
    if (!readQuery()) {
      refuse(moduleMessage());
      return;
    }
    addEventListener('keydown', keyDown);
    addEventListener('keyup', keyUp);
    addEventListener('resize', () => showPicture());
    followPixelRatio();
    stage.addEventListener('pointerdown', pointerDown);
    stage.addEventListener('pointermove', pointerMoved);
    fullScreenButton.hidden = !document.fullscreenEnabled;
    fullScreenButton.addEventListener('pointerdown', event => event.stopPropagation());
    fullScreenButton.addEventListener('click', toggleFullScreen);
    // Sound that was not allowed at the start comes with the visitor's first click or key.
    addEventListener('pointerdown', joinSoundLater, true);
    addEventListener('keydown', joinSoundLater, true);
    if (wasm.dl07_starts_at_once() === 1) {
      startRun();
    } else {
      setState('waiting');
      showNotice(START_LINE);
    }
  }

  function joinSoundLater() {
    if (!run || run.soundOrigin !== null) return;
    const opened = openSpeaker();
    if (opened) opened.ready.then(ok => ok && waitUntilRunning(opened.context)).then(() => joinSound());
  }

  // For pages that embed this one, and for tests: what is playing, and the
  // sound a run made.
  window.dl07 = Object.freeze({
    get state() { return root.dataset.state; },
    get seconds() { return run && run.started ? Math.max(0, runSeconds()) : null; },
    get runSeconds() { return (run ? run.end : lastRunClocks) / CLOCK_HZ; },
    get sound() { return speakerPlays() && run && run.soundOrigin !== null ? 'playing' : 'silent'; },
    // Call before a run starts; the promise gets the run's samples at its end.
    keepSound() {
      keepSound = true;
      let resolve;
      const promise = new Promise(r => { resolve = r; });
      keptSound = {promise, resolve};
      return promise;
    },
  });

  open().catch(failure => {
    setState('refused');
    status.textContent = 'This browser cannot run the intro: ' + failure.message;
    if (wasm) showNotice(status.textContent);
  });
})();
