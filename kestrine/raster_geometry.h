// The geometric raster commands of a CHARACTER list: SHIFT, CLIP, XREFLECT, YREFLECT,
// XYEXCHANGE and ENLARGE. Each works on the current raster of the store in place, in
// the free cells between it and the saved raster, and leaves it in normal form. The
// handler reads the arguments (with their lower limits) and reports the outcome; an
// empty raster is left alone (done). See raster_store.h for no_room and too_large.
// The reflections and the exchange map the coordinate limits onto themselves: they
// give too_large only for a raster already beyond them, which no command makes.
#pragma once

#include <cstdint>

#include "raster_store.h"

// Moves every pixel dx columns right and dy rows up. too_large when an edge would
// leave the limits. Touches no cell (unless stored column 0 would leave 32 bits while
// the raster does not: the columns are then counted from the left edge).
raster_outcome shift_raster(raster_store& store, std::int32_t dx, std::int32_t dy);

// Keeps the black pixels inside the rectangle from x to x + w and from y - h to y
// (w, h >= 1); empty when nothing is left. Never runs out of room.
raster_outcome clip_raster(raster_store& store, std::int32_t x, std::int32_t y,
                           std::int32_t w, std::int32_t h);

// Reflects in the vertical line x = 0. Never runs out of room.
raster_outcome xreflect_raster(raster_store& store);

// Reflects in the baseline y = 0, putting the row groups in reverse order in place.
// no_room when a row group other than the topmost is longer than the free cells
// global_start - cell_count.
raster_outcome yreflect_raster(raster_store& store);

// Reflects in the diagonal y = x: rows become columns. no_room with fewer than 4 free
// cells to start with, or when the result comes within 4 cells of the source rows it
// still has to read, counted as if they lay packed against the saved raster (the
// source is read from memory of its own, a few bytes per cell, while the result is
// written from the bottom of the store).
raster_outcome xyexchange_raster(raster_store& store);

// Makes every pixel a block of a columns and b rows (a, b >= 1), multiplying the
// coordinates about the reference point. too_large when the result would leave the
// limits.
raster_outcome enlarge_raster(raster_store& store, std::int32_t a, std::int32_t b);
