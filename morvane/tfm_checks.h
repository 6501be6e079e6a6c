// Morvane's use of the TFM file: its checksum and design size replace the PXL
// file's, it tells which characters exist, and its widths replace the directory's.
#pragma once

#include "morvane.h"

// Reads the TFM file (opened before the PK file was created), reconciles the
// trailer's checksum and design size with it, and fills the TFM tables. A bad file:
// " TFM file is bad", exit code 3.
void check_tfm(morvane_run& run);

// True when the TFM file has a width for char_code.
bool character_exists(const morvane_run& run);

// Makes the directory entry's TFM width (at dir_pos) the TFM file's width of
// char_code, with a message when the entry held another width that was not 0.
void reconcile_width(morvane_run& run);
