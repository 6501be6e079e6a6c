// The raster lists of a CHARACTER list: RASTER and XRASTER (rows given in the file,
// as quoted strings of blanks and asterisks or as hexadecimal digits, with SKIP for
// white rows), RULE and INVERT (a rectangle), COPY and XCOPY (the saved raster).
// Each turns its source into a stream of rows and merges it, row by row, into the
// character's raster: by or (RASTER, RULE, COPY) or by exclusive or (XRASTER,
// INVERT, XCOPY). The merge works in the store's cells alone: the old raster is moved
// up against the saved raster and read from there while the merged raster is written
// from the bottom.
#pragma once

struct kestrine_run;

// Called right after the property name (its code in cur_property); reads the list's
// values and rows and leaves the reader before the list's ")".
void read_raster_list(kestrine_run& run);
