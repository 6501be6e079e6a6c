// Writing the PXL file in one pass: the identification word, each character's raster
// words as they are decoded, then the directory and the trailer.
#pragma once

#include <cstdint>

#include "tessaro.h"

// The identification word, before anything else.
void start_pxl(tessaro_run& run);

// One word of a raster row.
void write_raster_word(tessaro_run& run, std::uint32_t word);

// The row in run.row_buffer, row_words words, copies times in succession.
void write_raster_row(tessaro_run& run, std::int32_t row_words, std::int32_t copies);

// The directory, one entry per code up to max_code, and the trailer. Gives the
// directory pointer.
std::int32_t write_directory_and_trailer(tessaro_run& run);
