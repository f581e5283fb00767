'use strict';
// The PC speaker on the audio thread: the page's own module, instantiated
// here, renders the run's speaker timeline with the synthesizer dl07 and
// dl07-capture use. Sample n of a run plays at context frame origin + n.
class Speaker extends AudioWorkletProcessor {
  constructor(options) {
    super();
    const settings = options.processorOptions;
    try {
      const noProgram = () => { throw new Error('no program runs on the audio thread'); };
      const instance = new WebAssembly.Instance(settings.module, {vpc: {call_program: noProgram, leave_program: noProgram}});
      this.wasm = instance.exports;
      this.wasm._initialize();
    } catch (failure) {
      this.port.postMessage({failed: String(failure)});
      return;
    }
    this.filtered = settings.filtered ? 1 : 0;
    this.kept = settings.keep ? [] : null;
    this.timeline = new Float64Array(0);
    this.next = 0;         // the next change to hand to the synthesizer
    this.lastClock = 0;    // the clock of the last change handed over
    this.origin = null;    // the context frame of the run's sample 0; null: silent
    this.startNow = false; // the run begins with the next samples rendered
    this.rendered = 0;     // samples of the run rendered so far
    this.port.onmessage = event => this.receive(event.data);
    this.port.postMessage({ready: true});
  }

  receive(message) {
    if (message.run) {
      this.wasm.speaker_open(sampleRate, this.filtered);
      this.timeline = message.run.timeline;
      this.next = 0;
      this.lastClock = 0;
      this.rendered = 0;
      this.startNow = message.run.origin === null;
      this.origin = this.startNow ? null : Math.round(message.run.origin * sampleRate);
      if (this.kept) this.kept = [];
    }
    if (message.timeline) this.replaceTimeline(message.timeline);
    if (message.stop) {
      this.origin = null;
      this.startNow = false;
    }
    if (message.send) this.port.postMessage({samples: this.keptSamples()});
  }

  // The run again after a key: the same up to the key, so what is handed
  // over stays, unless the new timeline parts from it earlier; such a change
  // comes as soon as the synthesizer can take it.
  replaceTimeline(timeline) {
    const old = this.timeline;
    let same = 0;
    while (same < this.next && same * 3 + 2 < timeline.length &&
           old[same * 3] === timeline[same * 3] && old[same * 3 + 1] === timeline[same * 3 + 1] &&
           old[same * 3 + 2] === timeline[same * 3 + 2]) ++same;
    this.timeline = timeline;
    this.next = same;
  }

  render(count) {
    const needed = this.wasm.speaker_clock_needed(count);
    const t = this.timeline;
    while (this.next * 3 < t.length && t[this.next * 3] < needed) {
      const clock = Math.max(t[this.next * 3], this.lastClock);
      this.wasm.speaker_add(clock, t[this.next * 3 + 1], t[this.next * 3 + 2]);
      this.lastClock = clock;
      ++this.next;
    }
    const at = this.wasm.speaker_render(count);
    const samples = new Float32Array(this.wasm.memory.buffer, at, count);
    if (this.kept) this.kept.push(samples.slice());
    this.rendered += count;
    return samples;
  }

  keptSamples() {
    const parts = this.kept || [];
    const all = new Float32Array(parts.reduce((sum, part) => sum + part.length, 0));
    let at = 0;
    for (const part of parts) {
      all.set(part, at);
      at += part.length;
    }
    return all;
  }

  process(inputs, outputs) {
    const out = outputs[0][0];
    if (this.startNow) {
      this.startNow = false;
      this.origin = currentFrame;
      this.port.postMessage({started: currentFrame / sampleRate});
    }
    if (!this.wasm || this.origin === null) return true;
    const first = currentFrame - this.origin;  // the run's sample at out[0]
    // Sound that joins a run already going catches up with it first.
    while (this.rendered < first) this.render(Math.min(4096, first - this.rendered));
    const offset = this.rendered - first;
    if (offset < out.length) out.set(this.render(out.length - offset), offset);
    return true;
  }
}

registerProcessor('dl07-speaker', Speaker);
