// Reading PXL files in tests, independently of the programs: the words, the
// directory, the trailer and every character's raster as a picture.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "pxl_format.h"

// The file's bytes as big-endian words; throws std::runtime_error when the length is
// not a multiple of 4.
std::vector<std::int32_t> pxl_words(const std::string& bytes);

struct pxl_font {
    std::vector<std::int32_t> words;
    pxl_trailer trailer;
    std::vector<pxl_char_entry> directory;           // one per code
    std::vector<std::vector<std::string>> rasters;   // per code: '*' black, ' ' white
};

// Reads a whole PXL file as Tessaro writes it: 1001 first and last, no words after
// the trailer, every raster inside the file with its bits past the width 0. Throws
// std::runtime_error on anything else.
pxl_font pxl_read(const std::string& bytes);

// The picture of a raster of width w and height h starting at word pointer.
std::vector<std::string> pxl_raster(const std::vector<std::int32_t>& words, std::int32_t pointer,
                                    std::int32_t w, std::int32_t h);
