// The raster editing commands of a CHARACTER list: SHIFT, CLIP, XREFLECT, YREFLECT,
// XYEXCHANGE and ENLARGE, which move and reshape the character's raster, and REDUCE,
// CLEAN, SAVE, SWAP and BIGPIXEL, which judge its pixels by their neighbours or use
// the saved raster. Each handler is called right after the property name, reads the
// command's integers (also when the raster is empty; a value below the command's least
// value is reported and that least value used), carries the command out on the store
// and reports what stopped it; it leaves the reader before the list's ")".
//
//   command      integers, with their least values
//   SHIFT        dx, dy: -8388608
//   CLIP         x, y: -8388608;  w, h: 1
//   ENLARGE      a, b: 1
//   REDUCE       a, b: 1
//   BIGPIXEL     m: the saved raster's width;  o: its height (both 0 without one)
//   the others   none
//
// A command that runs out of cells reports raster_overflow and leaves the raster
// empty; one whose result would lie beyond the coordinate limits is refused with
// raster_too_large and leaves the raster as it was. SAVE and SWAP say where the saved
// raster now lies: "Global raster is empty" or "Global raster stored from 65526 to
// 65535" (its cells in the store).
#pragma once

struct kestrine_run;

void shift_command(kestrine_run& run);
void clip_command(kestrine_run& run);
void xreflect_command(kestrine_run& run);
void yreflect_command(kestrine_run& run);
void xyexchange_command(kestrine_run& run);
void enlarge_command(kestrine_run& run);
void reduce_command(kestrine_run& run);
void clean_command(kestrine_run& run);
void save_command(kestrine_run& run);
void swap_command(kestrine_run& run);
void bigpixel_command(kestrine_run& run);

// The result of the command would have an edge, a width or a height beyond
// largest_coordinate: the message with the reader's position; the raster stays as it
// was.
void raster_too_large(kestrine_run& run);
