'use strict';
// A PulseAudio daemon of the test's own with one null sink, so that a
// browser has a sound device to play to and the test can hear it: its
// runtime, state and home folders in a temporary folder, no other client
// and no other daemon touched, and stopped at the end whatever happens.
// `record()` taps the sink's monitor with parec, each chunk stamped with the
// wall clock it arrived at.
const {spawnSync} = require('child_process');
const fs = require('fs');
const os = require('os');
const path = require('path');
const {hasCommand, scratchFolder, withTimeout, spawnTied} = require('./engine_common.js');

const START_MS = 20000;
const RATE = 48000;

function installed() {
  return ['pulseaudio', 'parec', 'pactl'].every(hasCommand);
}

class Pulse {
  static async start() {
    const dir = scratchFolder('dl07-pulse-');
    for (const sub of ['runtime', 'state', 'home']) fs.mkdirSync(path.join(dir, sub), {mode: 0o700});
    // A socket's path has room for 107 bytes: the daemon's goes where it fits.
    const socketDir = path.join(dir, 'runtime').length < 90 ? path.join(dir, 'runtime') :
        fs.mkdtempSync(path.join(os.tmpdir(), 'dl07-pulse-'));
    const socket = path.join(socketDir, 'native');
    // The sink runs at the page's own rate, so that nothing resamples what
    // the test hears.
    fs.writeFileSync(path.join(dir, 'default.pa'),
                     `load-module module-native-protocol-unix socket=${socket} auth-anonymous=1\n` +
                     `load-module module-null-sink sink_name=heard rate=${RATE} channels=2\n` +
                     'set-default-sink heard\n');
    const env = {...process.env, XDG_RUNTIME_DIR: path.join(dir, 'runtime'), PULSE_RUNTIME_PATH: path.join(dir, 'runtime'),
                 PULSE_STATE_PATH: path.join(dir, 'state'), HOME: path.join(dir, 'home')};
    delete env.PULSE_SERVER;
    const child = spawnTied('pulseaudio', ['-n', '-F', path.join(dir, 'default.pa'), '--exit-idle-time=-1', '--daemonize=no',
                                       '--use-pid-file=no', '--disable-shm=no', '--log-target=stderr', '--system=no'],
                        {env, stdio: ['ignore', 'ignore', 'pipe']});
    const pulse = new Pulse(child, [dir, socketDir], socket, env);
    try {
      await pulse.ready();
    } catch (failure) {
      await pulse.stop();
      throw failure;
    }
    return pulse;
  }

  constructor(child, dirs, socket, env) {
    this.child = child;
    this.dirs = dirs;
    this.server = `unix:${socket}`;
    this.env = {...env, PULSE_SERVER: this.server};
    this.log = '';
    this.exited = new Promise(resolve => child.on('exit', resolve));
    child.stderr.on('data', chunk => { this.log = (this.log + chunk).slice(-4000); });
  }

  // The daemon answers once its sink is there; the wait ends on that.
  async ready() {
    const deadline = Date.now() + START_MS;
    for (;;) {
      const answer = spawnSync('pactl', ['list', 'short', 'sinks'], {env: this.env, timeout: 5000, encoding: 'utf8'});
      if (answer.status === 0 && answer.stdout.includes('heard')) return;
      if (this.child.exitCode !== null || Date.now() > deadline)
        throw new Error(`PulseAudio did not start: ${this.log.trim() || answer.stderr}`);
      await new Promise(resolve => setTimeout(resolve, 50));
    }
  }

  // What the sink plays from now on, as mono float samples at 48 kHz, and
  // for each chunk the wall clock it arrived at (ms since the epoch, on the
  // clock a page's performance.timeOrigin + performance.now() reads) and the
  // samples received by then.
  record() {
    const parec = spawnTied('parec', ['--device=heard.monitor', '--format=float32le', `--rate=${RATE}`, '--channels=1',
                                  '--latency-msec=10', '--raw'], {env: this.env, stdio: ['ignore', 'pipe', 'pipe']});
    const chunks = [], stamps = [];
    let bytes = 0, errors = '', flowing;
    const started = new Promise(resolve => { flowing = resolve; });
    parec.stdout.on('data', chunk => {
      flowing();
      chunks.push(chunk);
      bytes += chunk.length;
      stamps.push([performance.timeOrigin + performance.now(), bytes / 4]);
    });
    parec.stderr.on('data', chunk => { errors += chunk; });
    const ended = new Promise(resolve => parec.on('exit', resolve));
    return {
      // Once the monitor's samples flow: a sound before then is not heard.
      started: withTimeout(started, 20000, 'the first samples from parec'),
      // The recording so far; parec ends.
      async stop() {
        parec.kill('SIGTERM');
        await withTimeout(ended, 10000, 'parec exit').catch(() => parec.kill('SIGKILL'));
        const all = Buffer.concat(chunks);
        const samples = new Float32Array(all.buffer.slice(all.byteOffset, all.byteOffset + (all.length & ~3)));
        return {samples, stamps, errors};
      },
    };
  }

  async stop() {
    this.child.kill('SIGTERM');
    await withTimeout(this.exited, 10000, 'PulseAudio exit').catch(() => this.child.kill('SIGKILL'));
    for (const dir of this.dirs) fs.rmSync(dir, {recursive: true, force: true});
  }
}

module.exports = {Pulse, installed, RATE};
