// Packing the character just read into one PK character packet: the raster in the
// store becomes run counts with repeat counts (in the store's own cells), written
// packed with the cheapest dyn_f or as a bit map, in the smallest packet form that
// holds the character's values.
#pragma once

struct kestrine_run;

// Appends the packet of the current character (code, width and escapements from the
// CHARACTER list, raster from the store). The store no longer holds the raster
// afterwards.
void pack_character(kestrine_run& run);
