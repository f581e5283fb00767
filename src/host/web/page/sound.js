// The run's sound through Web Audio, and the run's clock as the visitor
// hears it. The synthesizer dl07 and dl07-capture use renders a whole run's
// sound at once (a few milliseconds), and Web Audio plays it as one buffer
// from an exact time of its clock, so the audio thread only copies samples.
// The run's time is the time of the sample heard now; where no sound plays
// (none allowed yet, none to make, none that came up), the page's own clock
// keeps the same time, and sound that comes later joins the run where it is.
//
//   const speaker = pageSound(CLOCK_HZ);      the page's
//   speaker.open()         makes the AudioContext on the first call (inside
//                          the visitor's click or key, which lets it play),
//                          wakes it after; null where there is no Web Audio
//   speaker.keep()         a promise of the next run's samples as handed to Web Audio
//   speaker.idle()         lets the device rest soon, once no run plays
//   const sound = speaker.forRun(exports, timeline, endClock);   a run's, from its speaker
//                          timeline, by the module's synthesizer
//   await sound.start(byVisitor, {waiting, unheard})    the run's clock starts: with its
//                          sound once that plays, without it where none comes;
//                          waiting() and unheard() say so meanwhile
//   sound.started, sound.heard (its sound plays), sound.seconds()
//   sound.keyed(timeline, endClock)   the run again after a key
//   sound.follow(clock)    at each frame: lets the sound rest once it has fallen quiet
//   sound.joinLater()      at the visitor's click or key: sound not allowed before may join
//   sound.finish(); sound.stop()
//
// One of the page's script parts (assemble_page.cmake).
function pageSound(CLOCK_HZ) {
  const SAMPLE_RATE = 48000;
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
  // After the speaker's last change to off, the small-speaker filter rings
  // out well within this; then the sound rests until a key brings new sound.
  const RING_OUT_CLOCKS = 0.25 * CLOCK_HZ;
  // A run that has ended leaves the device running this long, for a run
  // started again at once.
  const IDLE_AFTER_MS = 250;

  let speaker = null;   // the AudioContext, made on the first start
  let keptSound = null;
  let playing = null;   // the run whose sound this is, until it stops

  // --- the synthesizer ----------------------------------------------------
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

  // The run's sound from its first sample until it falls quiet or ends.
  function renderSound(wasm, timeline, endClock, rate) {
    const until = Math.min(quietFrom(timeline), endClock);
    const samples = new Float32Array(Math.max(0, Math.ceil((until / CLOCK_HZ) * rate)));
    wasm.speaker_open(rate);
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

  // --- the device ---------------------------------------------------------
  // True once the context plays: it says it runs and its clock keeps pace
  // with the page's (an engine can say it runs a while before its device
  // takes samples, and one lets its clock stand still for half a second
  // while its output fills, then jump); false after `ms`.
  function soundComesUp(ms = Infinity) {
    const context = speaker;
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

  // The capture's rate where the browser offers it, else the device's own.
  function open() {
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

  // --- a run's sound --------------------------------------------------------
  function forRun(wasm, firstTimeline, firstEndClock) {
    const run = {origin: performance.now(), soundOrigin: null, lastSeconds: 0, lastHeard: undefined, end: firstEndClock,
                 timeline: firstTimeline, quiet: quietFrom(firstTimeline), sound: null, source: null, resting: false,
                 started: false, stopped: false, handed: keptSound && !keptSound.given ? [] : null};

    // The run's sound from context time `at` on, in place of what was to
    // play from then: the samples of the same clock, run.soundOrigin being
    // sample 0. `leadIn`: seconds of silence the source plays first, where
    // there is time for them before `at`.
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

    // The samples the run played, for a page that asked to keep them: read
    // back from the buffers Web Audio was given, each at its place in the
    // run, a later one taking over from where it starts.
    function giveKeptSound() {
      if (!keptSound || keptSound.given || !run.handed) return;
      keptSound.given = true;
      const samples = new Float32Array(run.sound ? run.sound.length : 0);
      for (const {first, buffer, pad} of run.handed)
        if (first < samples.length) samples.set(buffer.getChannelData(0).subarray(pad, pad + samples.length - first), first);
      keptSound.resolve(samples);
    }

    // Seconds into the run, as the visitor hears it; the audio clock leads
    // while sound plays, the page's own clock keeps the same time otherwise.
    function seconds() {
      if (!run.started) return 0;
      if (run.soundOrigin !== null && speakerPlays()) {
        // Between the audio clock's steps, and while it stands still as one
        // engine's does for half a second after its sound comes up (its
        // output plays on meanwhile), the page's clock carries its last pace.
        const heard = heardContextTime() - run.soundOrigin;
        if (heard !== run.lastHeard) {
          run.lastHeard = heard;
          run.origin = performance.now() - heard * 1000;
        }
      }
      run.lastSeconds = Math.max((performance.now() - run.origin) / 1000, run.lastSeconds);
      return run.lastSeconds;
    }

    // Sound that comes up while the run is going joins it where it is.
    function joinSound() {
      if (run.stopped || !run.started || run.soundOrigin !== null || !speakerPlays()) return;
      if (!run.sound) run.sound = renderSound(wasm, run.timeline, run.end, speaker.sampleRate);
      run.soundOrigin = heardContextTime() - seconds();
      playSound(soundStartTime(), SOUND_LEAD_IN_S);
    }

    // The device opened (again), the sound joins the run once it plays.
    function joinOnceUp() {
      if (open()) soundComesUp(SOUND_START_LIMIT_MS).then(up => { if (up) joinSound(); });
    }

    // A key brought sound back after the rest.
    function wakeSound() {
      if (!run.resting || seconds() * CLOCK_HZ >= run.quiet) return;
      run.resting = false;
      joinOnceUp();
    }

    const sound = {
      get started() { return run.started; },
      get heard() { return run.soundOrigin !== null && speakerPlays(); },
      seconds,

      // `byVisitor`: started by a click, a tap or a key, inside which the
      // browser lets the sound start.
      async start(byVisitor, {waiting, unheard}) {
        playing = sound;
        const context = open();
        if (context) {
          run.sound = renderSound(wasm, run.timeline, run.end, context.sampleRate);
          // The run begins once its sound can begin with it, on the audio
          // clock: a device that takes its time must not cost the first notes.
          const expectSound = byVisitor || soundAllowedUnasked();
          if (expectSound && !speakerPlays()) waiting();
          let withSound = await soundComesUp(expectSound ? SOUND_START_LIMIT_MS : SOUND_WAIT_MS);
          if (run.stopped) return;
          if (!withSound && expectSound) {
            unheard();
            withSound = await soundComesUp(NO_SOUND_NOTICE_MS);
            if (run.stopped) return;
          }
          if (withSound) {
            // The sound's first sample is where the run begins.
            run.soundOrigin = soundStartTime();
            playSound(run.soundOrigin, SOUND_LEAD_IN_S);
            run.origin = performance.now() + (run.soundOrigin - heardContextTime()) * 1000;
          } else {
            run.origin = performance.now();
            soundComesUp().then(joinSound);
          }
        }
        run.started = true;
      },

      // The run again after a key: the same up to the key, so what has been
      // handed to Web Audio stays, and the new sound takes over from the
      // next sample it can take.
      keyed(timeline, endClock) {
        run.end = endClock;
        run.quiet = quietFrom(timeline);
        if (sameTimeline(timeline, run.timeline)) return;
        run.timeline = timeline;
        if (!speaker) return;
        const renewed = renderSound(wasm, timeline, run.end, speaker.sampleRate);
        if (run.soundOrigin !== null && speakerPlays()) {
          const at = nextSoundTime();
          const kept = Math.max(0, Math.min(Math.round((at - run.soundOrigin) * speaker.sampleRate), renewed.length,
                                            run.sound.length));
          renewed.set(run.sound.subarray(0, kept));
          run.sound = renewed;
          playSound(at);
        } else {
          run.sound = renewed;
          wakeSound();
        }
      },

      // Nothing more to hear: the audio clock stops and the page's own
      // clock, kept in step with it, goes on, which leaves the audio threads
      // idle.
      follow(clock) {
        if (run.soundOrigin === null || clock < run.quiet || !speakerPlays()) return;
        run.soundOrigin = null;
        run.source = null;
        run.resting = true;
        giveKeptSound();
        speaker.suspend().catch(() => {});
      },

      joinLater() {
        if (!run.started || run.soundOrigin !== null || seconds() * CLOCK_HZ >= run.quiet) return;
        joinOnceUp();
      },

      finish: giveKeptSound,

      stop() {
        run.stopped = true;
        if (run.source) run.source.stop();
        if (playing === sound) playing = null;
      },
    };
    return sound;
  }

  return {
    open,
    forRun,
    keep() {
      let resolve;
      const promise = new Promise(r => { resolve = r; });
      keptSound = {promise, resolve};
      return promise;
    },
    idle() {
      const context = speaker;
      if (context) setTimeout(() => { if (!playing && context.state === 'running') context.suspend().catch(() => {}); }, IDLE_AFTER_MS);
    },
  };
}
