// The run counts of the current raster, the list that the PK packer encodes: the
// raster read row by row from the top, each row from the left, rows joined end to
// start, as the lengths of its runs of one colour (j > 0), the colours alternating
// from black when turn_on is set, and after the run that ends at the first colour
// change of a group of n > 1 equal rows (not all white or all black) the repeat
// count -(n - 1).
#pragma once

#include <cstdint>

#include "pk_packing.h"
#include "raster_store.h"

// Turns the current raster (not empty, in normal form) into its run counts in place:
// entry k goes to cell k, written only after cell k has been read. turn_on must be
// whether the top-left pixel is black (cell 2 = min_x). Gives the number of entries
// and sets cell_count to it; the raster is gone afterwards. Gives -1 when a run is
// longer than 2147483647 pixels, which no run count can hold; the current raster is
// then empty (max_x = 0) and the cells mean nothing. The entries are tallied on the
// way, so that the tally (empty before) holds the cost of the list.
std::int32_t make_run_counts(raster_store& store, bool turn_on, pk_cost_tally& tally);
