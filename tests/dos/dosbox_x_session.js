#!/usr/bin/env node
// Runs RUN.BAT of a directory in DOSBox-X (the WebAssembly build of the npm
// package `emulators`, under node alone, no display), the directory's files
// on drive C:, and returns when the batch file has ended. What the session
// hands back: the files of C: (written back into the directory), and with
// --frames every picture that differed from the one before, with its time,
// and with --sound what the mixer played.
//
//   dosbox_x_session.js [options] <directory>
//     --machine svga_s3|ega|...   DOSBox-X machine type (svga_s3)
//     --cpu 286|386|486           processor (386)
//     --fpu on|off                maths coprocessor (on)
//     --dos-version M.N           the version DOS reports (5.0)
//     --cycles max|N              instructions per emulated millisecond (max)
//     --frameskip N               the emulator draws one frame in N + 1 (0)
//     --restarts N                start again, up to N times, if the emulator
//                                 itself breaks down (see below)
//     --seconds N                 time allowed (120)
//     --frames                    <directory>.session/frames/NNNN.png and frames.tsv
//     --sound                     <directory>.session/sound.wav (16-bit mono)
//     --key WHEN:KEYS             type KEYS (letters, digits, space, enter, esc;
//                                 comma-separated) at WHEN: seconds of emulated time
//                                 after the start, or rgb=RRGGBB+S, S emulated seconds
//                                 after the first frame showing that colour
//
// The emulator's own idea of a running program is no help (it never names
// one), so the batch file is followed by a marker file whose appearance on
// C: says the session is over. Exit code 0 when the batch file ended in
// time; otherwise a one-line reason and 1.
//
// Emulated time is the sound clock: the samples the mixer has made, 44,100
// an emulated second. Frames and keys go by it, so that a loaded host, on
// which the emulator falls behind the wall clock, changes nothing a test
// sees.
//
// DOSBox-X 8.4.2 stops inside its WebAssembly ("null function or function
// signature mismatch") when its asynchronous sleep falls where the build
// cannot come back to, as when a program ends with its output in a written
// file (TOFILE.COM keeps the tests clear of that one). --restarts starts it
// again after such a breakdown, not after any other failure; each restart
// goes to <directory>.restarts with the emulator functions it stopped in.
"use strict";
const fs = require("fs");
const path = require("path");
const zlib = require("zlib");

const fail = (why) => {
  process.stderr.write(`dosbox_x_session: ${why}\n`);
  process.exit(1);
};

function parse(argv) {
  const o = { machine: "svga_s3", cpu: "386", fpu: "on", dosVersion: "5.0", seconds: 120, frames: false,
              sound: false, keys: [], directory: null, cycles: "max", restarts: 0, frameskip: 0 };
  for (let i = 0; i < argv.length; ++i) {
    const a = argv[i];
    const value = () => {
      if (i + 1 >= argv.length) fail(`${a} needs a value`);
      return argv[++i];
    };
    if (a === "--machine") o.machine = value();
    else if (a === "--cpu") o.cpu = value();
    else if (a === "--fpu") o.fpu = value();
    else if (a === "--dos-version") o.dosVersion = value();
    else if (a === "--cycles") o.cycles = value();
    else if (a === "--frameskip") o.frameskip = Number(value());
    else if (a === "--restarts") o.restarts = Number(value());
    else if (a === "--seconds") o.seconds = Number(value());
    else if (a === "--frames") o.frames = true;
    else if (a === "--sound") o.sound = true;
    else if (a === "--key") o.keys.push(parseKey(value()));
    else if (a.startsWith("--")) fail(`unknown option ${a}`);
    else o.directory = a;
  }
  if (!o.directory) fail("no directory given");
  if (!["on", "off"].includes(o.fpu)) fail(`--fpu is on or off, not ${o.fpu}`);
  if (!/^\d+\.\d+$/.test(o.dosVersion)) fail(`--dos-version is M.N, not ${o.dosVersion}`);
  if (!(o.seconds > 0)) fail("--seconds must be a positive number");
  return o;
}

// js-dos numbers its keys as GLFW does.
const keyCodes = { space: 32, esc: 256, enter: 257 };
for (let c = 0; c < 26; ++c) keyCodes[String.fromCharCode(97 + c)] = 65 + c;
for (let d = 0; d < 10; ++d) keyCodes[String(d)] = 48 + d;

function parseKey(text) {
  const m = /^(?:(\d+(?:\.\d+)?)|rgb=([0-9a-fA-F]{6})\+(\d+(?:\.\d+)?)):(.+)$/.exec(text);
  if (!m) fail(`--key takes SECONDS:KEYS or rgb=RRGGBB+SECONDS:KEYS, not ${text}`);
  const names = m[4].split(",");
  for (const n of names) if (!(n in keyCodes)) fail(`unknown key ${n}`);
  return m[1] !== undefined ? { after: Number(m[1]), colour: null, names }
                            : { after: Number(m[3]), colour: parseInt(m[2], 16), names };
}

function dosboxConf(o) {
  return `[sdl]
autolock=false
output=surface
[dosbox]
machine=${o.machine}
captures=capture
memsize=16
[render]
frameskip=${o.frameskip}
aspect=false
scaler=none
[cpu]
core=normal
cputype=${o.cpu}
cycles=${o.cycles === "max" ? "max" : "fixed " + o.cycles}
fpu=${o.fpu === "on"}
[mixer]
nosound=false
rate=44100
[speaker]
pcspeaker=true
[dos]
ver=${o.dosVersion}
xms=true
ems=false
umb=true
keyboardlayout=us
[autoexec]
mount c .
c:
call RUN.BAT
echo ended> ${marker}
`;
}
const marker = "SESSION.END";

// A PNG of 8-bit RGB, what the checkers read back.
const crcTable = [];
for (let n = 0; n < 256; ++n) {
  let c = n;
  for (let k = 0; k < 8; ++k) c = c & 1 ? 0xedb88320 ^ (c >>> 1) : c >>> 1;
  crcTable.push(c >>> 0);
}
const crc = (buf) => {
  let c = 0xffffffff;
  for (const b of buf) c = crcTable[(c ^ b) & 0xff] ^ (c >>> 8);
  return (c ^ 0xffffffff) >>> 0;
};

function png(width, height, rgb) {
  const chunk = (type, data) => {
    const head = Buffer.alloc(8);
    head.writeUInt32BE(data.length, 0);
    head.write(type, 4, "latin1");
    const tail = Buffer.alloc(4);
    tail.writeUInt32BE(crc(Buffer.concat([head.subarray(4), data])), 0);
    return Buffer.concat([head, data, tail]);
  };
  const header = Buffer.alloc(13);
  header.writeUInt32BE(width, 0);
  header.writeUInt32BE(height, 4);
  header[8] = 8;
  header[9] = 2;
  const rows = Buffer.alloc((width * 3 + 1) * height);
  for (let y = 0; y < height; ++y) rgb.copy(rows, y * (width * 3 + 1) + 1, y * width * 3, (y + 1) * width * 3);
  return Buffer.concat([Buffer.from([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]), chunk("IHDR", header),
                        chunk("IDAT", zlib.deflateSync(rows, { level: 1 })), chunk("IEND", Buffer.alloc(0))]);
}

function wav(rate, samples) {
  const out = Buffer.alloc(44 + samples.length * 2);
  out.write("RIFF", 0, "latin1");
  out.writeUInt32LE(36 + samples.length * 2, 4);
  out.write("WAVEfmt ", 8, "latin1");
  out.writeUInt32LE(16, 16);
  out.writeUInt16LE(1, 20);
  out.writeUInt16LE(1, 22);
  out.writeUInt32LE(rate, 24);
  out.writeUInt32LE(rate * 2, 28);
  out.writeUInt16LE(2, 32);
  out.writeUInt16LE(16, 34);
  out.write("data", 36, "latin1");
  out.writeUInt32LE(samples.length * 2, 40);
  for (let i = 0; i < samples.length; ++i)
    out.writeInt16LE(Math.max(-32768, Math.min(32767, Math.round(samples[i] * 32767))), 44 + i * 2);
  return out;
}

function holdsColour(rgb, colour) {
  const r = colour >> 16, g = (colour >> 8) & 0xff, b = colour & 0xff;
  for (let i = 0; i + 2 < rgb.length; i += 3) if (rgb[i] === r && rgb[i + 1] === g && rgb[i + 2] === b) return true;
  return false;
}

// Files of the emulator's drive, as paths relative to it.
function filesOf(node, prefix = "") {
  const out = [];
  for (const child of node.nodes || []) {
    const name = prefix + child.name;
    if (child.nodes) out.push(...filesOf(child, name + "/"));
    else out.push(name);
  }
  return out;
}

const withTimeout = (promise, ms, what) =>
  Promise.race([promise, new Promise((_, reject) => setTimeout(() => reject(new Error(`${what} took over ${ms} ms`)), ms))]);

async function main() {
  const o = parse(process.argv.slice(2));
  const directory = path.resolve(o.directory);
  if (!fs.existsSync(path.join(directory, "RUN.BAT"))) fail(`${directory} has no RUN.BAT`);
  const state = `${directory}.session`;
  fs.rmSync(state, { recursive: true, force: true });
  fs.mkdirSync(path.join(state, "frames"), { recursive: true });
  const log = fs.createWriteStream(path.join(state, "session.log"));

  const packageDir = process.env.EMULATORS_DIR;
  if (!packageDir || !fs.existsSync(path.join(packageDir, "package.json")))
    fail("EMULATORS_DIR does not name the installed npm package emulators");
  require(packageDir);
  const emulators = global.emulators;
  emulators.pathPrefix = path.join(packageDir, "dist") + "/";

  const deadline = setTimeout(() => fail(`DOSBox-X did not finish within ${o.seconds} seconds; see ${state}/session.log`),
                              o.seconds * 1000);
  const init = [{ dosboxConf: dosboxConf(o), jsdosConf: { version: "8.4.2" } }];
  for (const name of fs.readdirSync(directory))
    if (fs.statSync(path.join(directory, name)).isFile())
      // A copy of its own: the package hands the emulator a view's whole
      // ArrayBuffer, and node keeps small files in slices of one shared pool.
      init.push({ path: name, contents: new Uint8Array(fs.readFileSync(path.join(directory, name))) });

  const started = Date.now();
  const ci = await withTimeout(emulators.dosboxXNode(init), 30000, "starting DOSBox-X");
  const events = ci.events();
  const frames = [];
  const sound = [];
  let soundSamples = 0;
  const emulatedMs = () => (soundSamples * 1000) / 44100;
  const pending = o.keys.map((k) => ({ ...k, at: k.colour === null ? k.after * 1000 : null }));
  const typeKeys = (k) => {
    const now = Date.now() - started;
    log.write(`${now} ms: keys ${k.names.join(",")} (emulated ${emulatedMs().toFixed(0)} ms)\n`);
    // A key goes down and up one key after the other, as a typist's would.
    k.names.forEach((n, i) => {
      setTimeout(() => ci.sendKeyEvent(keyCodes[n], true), i * 100);
      setTimeout(() => ci.sendKeyEvent(keyCodes[n], false), i * 100 + 50);
    });
  };

  // The shell's echo of the marker's command, wherever the text was cut
  // into pieces.
  let markerEchoed = false, echoed = "";
  events.onStdout((text) => {
    log.write(text.replace(/\x1b\[[0-9;]*m/g, "") + "\n");
    echoed = (echoed + text).slice(-200);
    if (echoed.includes(marker)) markerEchoed = true;
  });
  events.onMessage((type, ...args) => log.write(`[${type}] ${args.join(" ")}\n`));
  events.onSoundPush((samples) => {
    soundSamples += samples.length;
    if (o.sound) sound.push(Float32Array.from(samples));
  });
  // The emulator runs in this very thread: whatever a callback does, the
  // emulated PC waits for, and DOSBox-X, keeping its emulated time on the
  // wall clock, leaves instructions out to catch up (a tune's last note then
  // outlasts its end). So a frame is only compared with the one before and
  // copied here; the PNG files are written once the session is over. The
  // emulator may also hand over a picture it is still drawing (half the
  // lines of the next fade step): of the pictures handed over at one moment
  // of emulated time only the last is kept.
  let lastKept = null, latest = null;
  const keepLatest = () => {
    if (latest !== null && (lastKept === null || Buffer.compare(lastKept.picture, latest.picture) !== 0)) {
      if (o.frames) frames.push(latest);
      lastKept = latest;
    }
    latest = null;
  };
  events.onFrame((rgb, rgba) => {
    const picture = rgb || rgba;
    if (!picture) return;
    if (latest !== null && latest.sound !== soundSamples) keepLatest();
    const before = latest || lastKept;
    if (before !== null && Buffer.compare(before.picture, picture) === 0) return;
    latest = { wall: Date.now() - started, sound: soundSamples, width: ci.width(), height: ci.height(),
               picture: Buffer.from(picture) };
    for (const k of pending) if (k.at === null && holdsColour(picture, k.colour)) k.at = emulatedMs() + k.after * 1000;
  });

  // How long the host kept this process waiting for a processor (Linux's
  // /proc/self/schedstat), so that a session's log tells when the emulated
  // PC may have been held back.
  const waitedNs = () => {
    try {
      return Number(fs.readFileSync("/proc/self/schedstat", "utf8").split(" ")[1]);
    } catch (_) {
      return 0;
    }
  };
  let lastWait = waitedNs(), longestWait = 0, longestWaitAt = 0;
  const waitTimer = setInterval(() => {
    const now = waitedNs(), waited = (now - lastWait) / 1e6;
    lastWait = now;
    if (waited > 20) log.write(`${Date.now() - started} ms: waited ${waited.toFixed(0)} ms for a processor (emulated ${emulatedMs().toFixed(0)} ms)\n`);
    if (waited > longestWait) [longestWait, longestWaitAt] = [waited, emulatedMs()];
  }, 100);

  const keyTimer = setInterval(() => {
    for (const k of pending)
      if (k.at !== null && !k.done && emulatedMs() >= k.at) {
        k.done = true;
        typeKeys(k);
      }
  }, 10);

  // The marker file tells that RUN.BAT is over. The drive is asked only
  // once the shell has echoed the marker's command: a request reaching the
  // emulator while a program runs is one more chance for it to break down.
  let files = [];
  while (!markerEchoed) await new Promise((resolve) => setTimeout(resolve, 50));
  for (;;) {
    files = filesOf(await withTimeout(ci.fsTree(), 10000, "reading the drive"));
    if (files.includes(marker)) break;
    await new Promise((resolve) => setTimeout(resolve, 100));
  }
  clearInterval(keyTimer);
  clearInterval(waitTimer);
  keepLatest();
  log.write(`longest wait for a processor in 100 ms: ${longestWait.toFixed(0)} ms (emulated ${longestWaitAt.toFixed(0)} ms)\n`);
  for (const k of pending) if (!k.done) log.write(`keys ${k.names.join(",")} were never typed: their moment never came\n`);

  for (const name of files) {
    if (name === marker || name.startsWith(".jsdos/")) continue;
    const contents = await withTimeout(ci.fsReadFile(name), 10000, `reading ${name}`);
    fs.mkdirSync(path.dirname(path.join(directory, name)), { recursive: true });
    fs.writeFileSync(path.join(directory, name), contents);
  }
  if (o.frames) {
    frames.forEach((f, i) =>
      fs.writeFileSync(path.join(state, "frames", `${String(i).padStart(4, "0")}.png`), png(f.width, f.height, f.picture)));
    const rows = frames.map((f, i) => `${String(i).padStart(4, "0")}.png\t${f.wall}\t${(f.sound * 1000 / 44100).toFixed(1)}\t${f.width}\t${f.height}`);
    fs.writeFileSync(path.join(state, "frames.tsv"), "file\twall_ms\tsound_ms\twidth\theight\n" + rows.join("\n") + "\n");
  }
  if (o.sound) {
    const all = new Float32Array(soundSamples);
    let at = 0;
    for (const s of sound) {
      all.set(s, at);
      at += s.length;
    }
    fs.writeFileSync(path.join(state, "sound.wav"), wav(ci.soundFrequency() || 44100, all));
  }
  log.write(`session ended after ${Date.now() - started} ms\n`);
  clearTimeout(deadline);
  await withTimeout(ci.exit(), 10000, "stopping DOSBox-X").catch(() => {});
  log.end(() => process.exit(0));
}

// Runs the session in a child process of its own, again while the emulator
// breaks down and restarts are left.
function supervise() {
  const { spawnSync } = require("child_process");
  const o = parse(process.argv.slice(2));
  const args = [];
  for (let i = 2; i < process.argv.length; ++i) {
    if (process.argv[i] === "--restarts") ++i;
    else args.push(process.argv[i]);
  }
  for (let attempt = 0; ; ++attempt) {
    const child = spawnSync(process.execPath, [__filename, ...args], { encoding: "utf8", timeout: (o.seconds + 30) * 1000 });
    const broke = /DOSBox-X stopped:/.test(child.stderr || "");
    if (!broke || attempt >= o.restarts) {
      process.stderr.write(child.stderr || "");
      process.exit(child.status === null ? 1 : child.status);
    }
    fs.appendFileSync(`${path.resolve(o.directory)}.restarts`, `restart ${attempt + 1}: ${child.stderr.trim()}\n`);
  }
}

// The innermost emulator functions of a WebAssembly stack, by the names the
// package's symbol map gives them.
function wasmFunctions(stack) {
  const indices = [...stack.matchAll(/wasm-function\[(\d+)\]/g)].map((m) => Number(m[1])).slice(0, 6);
  if (indices.length === 0) return "";
  const names = new Map();
  try {
    const map = fs.readFileSync(path.join(process.env.EMULATORS_DIR, "dist", "wdosbox-x.js.symbols"), "utf8");
    for (const line of map.split("\n")) {
      const colon = line.indexOf(":");
      if (colon > 0) names.set(Number(line.slice(0, colon)), line.slice(colon + 1));
    }
  } catch (_) {}
  return indices.map((i) => names.get(i) || `wasm-function[${i}]`).join(" < ");
}

// The emulator's own faults surface as exceptions with its whole source
// attached: one line is enough.
process.on("uncaughtException", (e) => {
  const where = wasmFunctions(String(e.stack || ""));
  fail(`DOSBox-X stopped: ${String(e.message || e).split("\n")[0]}${where ? ` in ${where}` : ""}`);
});
if (process.argv.includes("--restarts")) supervise();
else main().catch((e) => fail(e.message));
