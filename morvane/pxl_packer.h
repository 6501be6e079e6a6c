// Packing one PXL character into a PK character packet: the run counts and repeat
// counts are taken from the PXL rows themselves, whole rows compared word by word,
// and then encoded by the packing steps that Kestrine shares (formats/pk_packing.h).
//
// Work areas in cell_memory behind the PXL words (r words a row, h rows):
//
//   free_cell            zero_row     r words, a white row
//   free_cell + r        ones_row     r words, a black row (the bits past the width 0)
//   free_cell + 2r       row_repeat   h + 1 cells: per row the rows that repeat it
//   free_cell + 2r+h+1   the run counts, ended by two 0 entries
#pragma once

#include <cstdint>

#include "morvane.h"
#include "pxl_format.h"

// The run counts of a character, in cell_memory from cell start: positive run
// lengths, the colours alternating, and negated repeat counts, as a PK packed raster
// holds them. turn_on: the first run is black (the list built always starts with a
// white run; a white run of 0 is left out and sets turn_on).
struct pxl_run_counts {
    std::int32_t start = 0;
    std::int32_t count = 0;
    bool turn_on = false;
};

// Builds the work areas and the run counts of the character entry, whose raster
// (w > 0, h > 0) lies inside the PXL words. Stops with "Out of memory while ..." when
// the cells run out.
pxl_run_counts build_run_counts(morvane_run& run, const pxl_char_entry& entry);

// Converts the character whose directory entry is at dir_pos, code char_code: the
// progress item, the checks against the TFM file and the PXL words, the packet.
void pack_pxl_character(morvane_run& run);
