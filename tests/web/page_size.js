'use strict';
// What dl07.html is made of, for scripts/bench: the page, gzipped too, the
// module inside it raw and deflated, the module's sections, and what each
// part of the program costs in them, from the linker's map (the module as
// linked, before Binaryen shrinks its code). Not a test.
//   node page_size.js PAGE MODULE MAP
const fs = require('fs');
const zlib = require('zlib');

const [pagePath, modulePath, mapPath] = process.argv.slice(2);
const BUDGET = 65536;  // the build's PAGE_SIZE_BUDGET

const number = n => n.toLocaleString('en-US');
function row(name, value) { console.log(`  ${name.padEnd(34)} ${value}`); }

// The module's sections by id, each its size with its header.
function sections(bytes) {
  const sizes = new Map();
  let at = 8;
  while (at < bytes.length) {
    const start = at, id = bytes[at++];
    let size = 0, shift = 0, byte;
    do {
      byte = bytes[at++];
      size += (byte & 0x7f) * 2 ** shift;
      shift += 7;
    } while (byte & 0x80);
    at += size;
    sizes.set(id, (sizes.get(id) || 0) + at - start);
  }
  return sizes;
}

// Which part of the project an object of the link belongs to.
const PARTS = [
  [/\/src\/(app|intro|services)\//, 'the program'],
  [/\/src\/vpc\//, 'the virtual PC'],
  [/\/src\/host\/picture\//, 'the picture'],
  [/\/src\/host\/sound\//, 'the sound'],
  [/\/src\/host\/settings\.cpp/, 'the settings'],
  [/\/src\/host\/web\/(rounded_math|page_synth_math|page_heap|memory_functions|rounding_functions)\.cpp/,
   "the page's own maths and heap"],
  [/\/src\/host\/web\//, "the page's front end"],
  [/\/generated\/fonts\//, 'the glyph tables'],
  [/\/generated\/page\//, "the C library's roundings"],
  [/libc\+\+(abi)?\.a/, 'the C++ library'],
  [/libc\.a/, 'the C library'],
];
// What the linker makes itself: the call of the constructors, and the
// string constants of every object merged into one.
function partOf(input, section) {
  const found = PARTS.find(([pattern]) => pattern.test(input));
  if (found) return found[1];
  return section === 'DATA' && input === '<internal>' ? 'string constants, merged' : 'start-up';
}

// Bytes each part has in the CODE and DATA sections of the linked module.
function partsFromMap(text) {
  const parts = {CODE: new Map(), DATA: new Map()};
  let section = null, segment = null;
  for (const line of text.split('\n')) {
    const found = /^\s*\S+\s+[0-9a-f]+\s+([0-9a-f]+) ( *)(\S.*)$/.exec(line);
    if (!found) continue;
    const [, size, indent, what] = found;
    if (indent.length === 0) {
      if (/^[A-Z]+$/.test(what)) section = what;
      else segment = what;  // a data segment: .rodata, .data, .bss
      continue;
    }
    if (indent.length !== 8 || !parts[section] || (section === 'DATA' && segment === '.bss')) continue;
    const part = partOf(what.replace(/:\(.*\)$/, ''), section);
    parts[section].set(part, (parts[section].get(part) || 0) + parseInt(size, 16));
  }
  return parts;
}

function listed(costs) {
  const total = [...costs.values()].reduce((a, b) => a + b, 0);
  return [...costs].sort((a, b) => b[1] - a[1])
      .map(([part, bytes]) => `${part} ${number(bytes)} (${(100 * bytes / total).toFixed(1)} %)`).join(', ');
}

const page = fs.readFileSync(pagePath);
const wasm = fs.readFileSync(modulePath);
const deflated = Buffer.from(/id="module">([^<]*)</.exec(page.toString('latin1'))[1].trim(), 'base64');
row('web page, dl07.html', `${number(page.length)} bytes (${number(BUDGET - page.length)} of its budget of ` +
    `${number(BUDGET)} to spare), ${number(zlib.gzipSync(page, {level: 9}).length)} gzipped`);
row('  the module inside it', `${number(wasm.length)} bytes, deflated ${number(deflated.length)}, ` +
    `${number(Math.ceil(deflated.length / 3) * 4)} as base64; the script, style and markup ` +
    `${number(page.length - Math.ceil(deflated.length / 3) * 4)}`);
const ids = sections(wasm);
const code = ids.get(10) || 0, data = ids.get(11) || 0;
row('  the module\'s sections', `code ${number(code)}, data ${number(data)}, the other ` +
    `${number(wasm.length - 8 - code - data)} (types, imports, functions, table, memory, globals, exports, elements)`);
if (fs.existsSync(mapPath)) {
  const parts = partsFromMap(fs.readFileSync(mapPath, 'utf8'));
  const linked = [...parts.CODE.values()].reduce((a, b) => a + b, 0);
  row('  code as linked, by part', `${number(linked)} bytes (Binaryen takes ${(100 - 100 * code / linked).toFixed(0)} % ` +
      `off): ${listed(parts.CODE)}`);
  row('  data, by part', listed(parts.DATA));
} else {
  row('  parts', `not measured (no linker map at ${mapPath})`);
}
