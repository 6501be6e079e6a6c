// An output file must never be one of the run's inputs: creating it would truncate
// the font being read.
#pragma once

#include <string>

#include "record_file.h"

// True when the file named by path exists and is the same file (device and inode) as
// the open PXL file or the open TFM file.
bool output_is_an_input(const std::string& path, const word_file& pxl, const word_file& tfm);
