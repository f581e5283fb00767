// The keys: which are the run's (each a PC's scancode, by the key's place
// on the keyboard), which the browser's and the system's, which the page's
// own (full screen).
//
//   const keys = pageKeys({state, start, toRun, toggleFullScreen});
//     state()                   the page's state: waiting, playing, ended, refused
//     start()                   a key starts the intro
//     toRun(scancode, ascii)    a key going down (or up, scancode | 0x80) in the run
//   keys.listen(); keys.clear()   the keys that went down in a run forgotten, for a new one
//
// One of the page's script parts (assemble_page.cmake).
function pageKeys({state, start, toRun, toggleFullScreen}) {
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
  const keysDown = new Map();  // code -> scancode, for keys that went down during the run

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
    const now = state();
    if (now === 'waiting' || now === 'ended') {
      // Escape is the key to leave things, never to start one.
      if (event.repeat || MODIFIERS.has(event.code) || event.code === 'Escape') return;
      event.preventDefault();
      start();
      return;
    }
    if (now !== 'playing') return;
    if (!MODIFIERS.has(event.code)) event.preventDefault();
    const scancode = SCANCODES[event.code];
    if (scancode === undefined || event.repeat || keysDown.has(event.code)) return;
    keysDown.set(event.code, scancode);
    toRun(scancode, asciiOf(event));
  }

  function keyUp(event) {
    if (swallowed.delete(event.code)) return;
    const scancode = keysDown.get(event.code);
    if (scancode === undefined) return;
    keysDown.delete(event.code);
    toRun(scancode | 0x80, 0);
  }

  return {
    listen() {
      addEventListener('keydown', keyDown);
      addEventListener('keyup', keyUp);
    },
    clear() { keysDown.clear(); },
  };
}
