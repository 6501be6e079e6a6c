// Checking a character packet against the TFM file and against the earlier packets of
// the same code. What is wrong or unusual is reported on the terminal; the values the
// CHARACTER list gets are given back. A character the TFM file lacks takes its width
// from the packet, in a width slot of its own.
#pragma once

#include <cstdint>

#include "lumbrel.h"
#include "pk_char_header.h"

// The widths and escapements of a CHARACTER list: always those of the TFM file and of
// the first packet of the code.
struct char_metrics {
    int slot = 0;                // the width slot: TFM width and pixel width
    std::int64_t dx = 0;         // scaled
    std::int64_t dy = 0;
    bool pixwd_differs = false;  // dx more than one pixel away from the pixel width
};

// code is the low 8 bits of the packet's code.
char_metrics check_character(lumbrel_run& run, int code, const pk_char_header& header);
