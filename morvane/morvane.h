// Everything Morvane keeps for one run of turning a PXL pixel font into a PK packed
// font: the three files, the cell memory that holds the whole PXL file and, behind
// it, the packer's work areas, the TFM values, the scale, and the progress line. A
// fresh morvane_run is a fresh run.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string_view>

#include "file_names.h"
#include "progress_line.h"
#include "raster_tables.h"
#include "record_file.h"
#include "search.h"
#include "tfm.h"

// The highest cell index of cell_memory. Free memory is not measured: the cells are
// taken at this cap.
inline constexpr std::int32_t max_mem_size_cap = 262142;

struct morvane_run {
    search_state search;
    file_names names;
    byte_file pk_file;
    word_file pxl_file;
    word_file tfm_file;

    // Cells 0 to max_mem_size: the PXL words from cell 0, the work areas of the
    // character being packed from free_cell on.
    std::int32_t max_mem_size = max_mem_size_cap;
    std::unique_ptr<std::int32_t[]> cell_memory;

    // Cell positions in the PXL words.
    std::int32_t free_cell = 0;     // the first cell after the PXL words kept
    std::int32_t trailer_pos = 0;   // the trailer's checksum word
    std::int32_t dir_pos = 0;       // the directory entry of char_code

    std::int32_t char_code = 0;
    std::int32_t chars_done = 0;
    progress_line progress;

    tfm_values tfm;

    // The scale: a TFM width times pixel_factor is a width in pixels; hppp is the
    // preamble's pixels per point, scaled.
    double pixel_factor = 0;
    std::int32_t hppp = 0;

    // Printable ASCII to itself, every other byte to a blank: the fixed texts of the
    // PK file go through it.
    std::array<std::uint8_t, 256> ascii_map{};
    raster_tables tables;
};

// The trailer's words in cell_memory: checksum, magnification, design size,
// directory pointer, identification.
inline std::int32_t& trailer_checksum(morvane_run& run) { return run.cell_memory[run.trailer_pos]; }
inline std::int32_t& trailer_magnification(morvane_run& run) { return run.cell_memory[run.trailer_pos + 1]; }
inline std::int32_t& trailer_design_size(morvane_run& run) { return run.cell_memory[run.trailer_pos + 2]; }

// Closes the PK file with what was written (nothing is added: no postamble) and stops
// the run with exit code 3.
[[noreturn]] void fatal_close(morvane_run& run);

// A fatal message about the font, written where the cursor stands after a blank,
// then fatal_close.
[[noreturn]] void fatal_font_error(morvane_run& run, std::string_view text);
