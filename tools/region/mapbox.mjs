// varmik's map box, the area its grid samples and its map shows, in map
// units: the same numbers as kMapXMin, kMapXMax, kMapYMin and kMapYMax of
// the C++ side (mapbox_test.mjs checks that they agree).
export const BOX = { x0: 0, x1: 9, y0: -0.5, y1: 16 };

// varmik's grid step, in map units.
export const GRID_STEP = 0.1;

// Kept free on every side, so the outline stays off the frame that gnuplot
// draws along the box's edges: one step of varmik's grid.
export const MARGIN = GRID_STEP;
