// Loading the PXL file: the whole file into cell_memory, the trailer and the
// directory located and checked, and the magnification asked for when the file
// records none.
#pragma once

#include <cstdint>
#include <string_view>

#include "morvane.h"

// A PXL file has at least its identification word and the five trailer words.
inline constexpr std::int32_t min_pxl_words = 1 + 5;
// The directory is at most 256 entries of 4 words.
inline constexpr std::int32_t max_directory_words = 1024;

// Opens the PXL file and checks its identification word, which goes to cell 0: before
// the PK file is created, so that a missing or wrong input leaves any PK file of
// that name as it was. "! File ... not found" (exit code 4) or " PXL file is bad"
// (exit code 3).
void open_pxl_file(morvane_run& run);

// Reads the rest of the file, drops the zero words at its end, reports the byte
// count, checks the trailer and the directory pointer, and asks for the magnification
// when the trailer's is 0.
void load_pxl(morvane_run& run);

// The magnification from the reply to its prompt: a whole number, optionally signed,
// up to the next blank or the end of the line, whose pixels per point fit the PK
// preamble. False for anything else.
bool magnification_reply(std::string_view line, std::int32_t& magnification);

// True when the magnification's pixels per point fit the PK preamble's 32-bit field.
bool magnification_fits(std::int64_t magnification);
