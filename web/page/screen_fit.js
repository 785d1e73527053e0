// How large the screen is drawn, and where the on-screen keys go. Pure: the
// page hands over the room it has and gets back a size.
//
// The canvas always holds the 640 x 400 pixels of the VGA's text mode; only
// its size on the page changes. On a desktop (a fine pointer) the screen is
// enlarged by the largest whole number of device pixels per VGA pixel that
// fits, so every pixel stays a sharp square, as before. On a touch device
// the screen fills what room it has: in portrait the width, in landscape
// the largest screen that fits beside or above the on-screen keys, whichever
// is larger; a whole number is taken there only when it gives up less than
// kelvoWholeScaleSlack of that size. Where no whole number fits, the scale
// is a fraction, and the smoothing is the one that reads best, as the
// screenshots of both on phones showed: where a cell still covers a whole
// number of device pixels (360 CSS pixels at two device pixels each: 9 x 18
// a cell), nearest neighbour ("pixelated") gives every glyph the same
// sharp shape; where it does not (390 at three: 14.6 x 29.25), nearest
// neighbour makes some strokes of each glyph one device pixel and others
// two, letter by letter, and the browser's smoothing reads more evenly.
// Scaled down, nearest neighbour would drop whole pixel rows and columns
// (thin lines, the cursor), so the browser smooths there too.
const kelvoWholeScaleSlack = 0.04;

// room: {width, height} in CSS pixels for the screen and the keys together;
// ratio: device pixels per CSS pixel; keys: null when no on-screen keys are
// shown, else {belowHeight, besideWidth}, the keys' panel in each place;
// touch: whether the screen is to fill its room.
// Returns {scale (CSS pixels per VGA pixel), keysPlace ('below', 'beside'
// or null), smoothing ('pixelated' or 'smooth')}.
function kelvoFitScreen(room, ratio, keys, touch) {
  const fits = (width, height) => Math.max(0, Math.min(width / 640, height / 400));
  let scale = fits(room.width, room.height);
  let keysPlace = null;
  if (keys !== null) {
    const below = fits(room.width, room.height - keys.belowHeight);
    const beside = fits(room.width - keys.besideWidth, room.height);
    keysPlace = beside > below ? 'beside' : 'below';
    scale = Math.max(below, beside);
  }
  const devicePixels = scale * ratio;
  const whole = Math.floor(devicePixels);
  if (whole >= 1 && (!touch || whole >= devicePixels * (1 - kelvoWholeScaleSlack))) scale = whole / ratio;
  if (scale <= 0) scale = 1 / ratio;  // no room at all: the smallest whole screen
  const cellPixels = 8 * scale * ratio;
  const wholeCells = Math.abs(cellPixels - Math.round(cellPixels)) < 0.01;
  return { scale, keysPlace, smoothing: scale * ratio >= 1 && wholeCells ? 'pixelated' : 'smooth' };
}
