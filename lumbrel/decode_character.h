// Decoding one PK character packet into a CHARACTER list: the header checked against
// the TFM file and against earlier packets of the same code, then the raster written
// as RASTER lists, one per vertical strip, of text rows ('* *') up to 70 columns wide
// or hexadecimal rows (H5A) up to 280 columns wide. The raster is decoded straight
// from the PK window once per strip; only one row of the strip is ever held.
#pragma once

#include <cstdint>

struct lumbrel_state;

// The packet whose flag byte was just read (the window's mark at the flag byte):
// reads it to its end and writes its CHARACTER list.
void decode_character(lumbrel_state& run, int flag);
