// One PK character packet, from its flag byte to its end, into one CHARACTER list: the
// header read, checked against the TFM file and against earlier packets of the code,
// the widths and the raster written, left-over raster bytes reported.
#pragma once

struct lumbrel_run;

// The packet whose flag byte was just read (the window's mark at the flag byte):
// reads it to its end and writes its CHARACTER list.
void decode_character(lumbrel_run& run, int flag);
