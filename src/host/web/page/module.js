// The program's module: in the page deflated, as base64, inflated by the
// browser's own inflater and instantiated with the two calls by which a run
// goes on to its end on its own stack; text goes in and out through its
// memory.
//
//   const program = await loadProgram();       the module the page holds
//   const program = await loadProgram(bytes);  the module's bytes given, as its tests give them
//   program.exports            the module's exports
//   program.putText(text)      text for the call that reads it (a notice, the query)
//   program.message()          the text the last call left (a refusal, a scene's words)
//
// One of the page's script parts (assemble_page.cmake): the parts share one
// function's scope, and each gives the rest one name.
async function loadProgram(given) {
  // Thrown through the program's calls when a run stops (see vpc/run/webassembly.cpp).
  const LEAVE_PROGRAM = Symbol('leave program');
  let wasm = null;
  const imports = {vpc: {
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

  let bytes = given;
  if (!bytes) {
    if (typeof DecompressionStream !== 'function') throw new Error('it has no DecompressionStream');
    const text = atob(document.getElementById('module').textContent.trim());
    const deflated = new Uint8Array(text.length);
    for (let i = 0; i < text.length; ++i) deflated[i] = text.charCodeAt(i);
    bytes = await new Response(new Blob([deflated]).stream().pipeThrough(new DecompressionStream('deflate-raw'))).arrayBuffer();
  }
  wasm = (await WebAssembly.instantiate(bytes, imports)).instance.exports;
  wasm._initialize();

  return {
    exports: wasm,
    putText(value) {
      const encoded = new TextEncoder().encode(value);
      const at = wasm.dl07_text(encoded.length);
      new Uint8Array(wasm.memory.buffer, at, encoded.length).set(encoded);
    },
    message() {
      return new TextDecoder().decode(new Uint8Array(wasm.memory.buffer, wasm.dl07_message(), wasm.dl07_message_length()));
    },
  };
}
