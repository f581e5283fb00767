// The stage: the module's picture on the canvas, blown up by whole numbers
// and laid on the 4:3 rectangle that the browser smooths to size; the
// status line, the stage's words for screen readers; the full-screen button.
//
//   const stage = pageStage();
//   stage.drawWith(program)    the module that draws it (module.js), before anything shows
//   stage.showScene(scene)     a scene of the run, and its words
//   stage.showNotice(text)     a line of the page's own, in the run's glyphs
//   stage.say(text)            the words alone
//   stage.shown                the scene on the stage, -1 for a notice
//   stage.forget()             the scenes from now on are new: the next is drawn whatever its number
//   stage.listen(clicked)      follows resizes, the pixel ratio, the pointer and full screen;
//                              clicked() on a click of the stage but its button
//   stage.toggleFullScreen()
//   stage.touchScreen()        whether the lines should say tap
//   stage.sayWithoutModule(text)   where no module can draw: the words on the stage instead
//
// One of the page's script parts (assemble_page.cmake).
function pageStage() {
  // The button shows this long after a mouse moves, and after a touch,
  // which moves nothing, longer, for a finger to find it.
  const POINTER_SHOWS_MS = 2000;
  const TOUCH_SHOWS_MS = 4000;
  const LEAVE_FULL_SCREEN_ICON = 'M5 1v4H1M11 1v4h4M15 11h-4v4M1 11h4v4';

  const stage = document.getElementById('stage');
  const canvas = document.getElementById('screen');
  const status = document.getElementById('status');
  const fullScreenButton = document.getElementById('full-screen');
  const painter = canvas.getContext('2d', {alpha: false});
  const fullScreenIcon = fullScreenButton.querySelector('path');
  const ENTER_FULL_SCREEN_ICON = fullScreenIcon.getAttribute('d');

  let program = null;
  let shownScene = -1;  // -1: a notice is on the stage
  let firstFrameMarked = false;

  // The module's current picture onto the canvas: only what changed, and
  // the canvas laid out on the 4:3 rectangle, which the browser smooths.
  // A palette fade puts a new picture up every frame, so the frame's work
  // is kept to the changed pixels: the layout is touched only when it
  // changes, and the canvas's view of the module's pixels is kept.
  let canvasImage = null;
  let placed = '';
  function showPicture() {
    const wasm = program.exports;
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
    program.putText(text);
    program.exports.dl07_picture_of_notice();
    shownScene = -1;
    showPicture();
    status.textContent = text;
  }

  // The scene, and its words for the screen reader's live region as they
  // appear: the module reads them off the screen as the run drew it.
  function showScene(scene) {
    program.exports.dl07_picture_of_scene(scene);
    shownScene = scene;
    showPicture();
    program.exports.dl07_words_of_scene(scene);
    const words = program.message();
    if (status.textContent !== words) status.textContent = words;
  }

  function toggleFullScreen() {
    if (document.fullscreenElement) document.exitFullscreen().catch(() => {});
    else stage.requestFullscreen({navigationUI: 'hide'}).catch(() => {});
  }

  // The button's icon, label and tip tell what it will do.
  function followFullScreen() {
    const full = document.fullscreenElement !== null;
    const label = full ? 'Leave full screen' : 'Full screen';
    fullScreenButton.setAttribute('aria-label', label);
    fullScreenButton.title = label + ' (F11)';
    fullScreenIcon.setAttribute('d', full ? LEAVE_FULL_SCREEN_ICON : ENTER_FULL_SCREEN_ICON);
  }

  // The button shows while a pointer is about.
  let pointerQuiet = 0;
  function pointerActive(event) {
    stage.classList.add('pointer-active');
    clearTimeout(pointerQuiet);
    pointerQuiet = setTimeout(() => stage.classList.remove('pointer-active'),
                              event.pointerType === 'mouse' ? POINTER_SHOWS_MS : TOUCH_SHOWS_MS);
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

  function listen(clicked) {
    addEventListener('resize', () => showPicture());
    followPixelRatio();
    // The run starts on the click, which every engine counts as a gesture
    // that lets sound start, a tap's too; a touch's pointerdown is not one.
    stage.addEventListener('click', event => {
      if (event.button === 0 && !fullScreenButton.contains(event.target)) clicked();
    });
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
  }

  return {
    drawWith(loaded) { program = loaded; },
    showScene,
    showNotice,
    say(text) { status.textContent = text; },
    get shown() { return shownScene; },
    forget() { shownScene = -2; },
    listen,
    toggleFullScreen,
    touchScreen,
    sayWithoutModule(text) {
      status.textContent = text;
      status.classList.add('on-stage');
      fullScreenButton.hidden = true;
    },
  };
}
