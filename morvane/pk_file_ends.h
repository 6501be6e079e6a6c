// The parts of the PK file around the characters: the preamble with Morvane's
// comment and the scale, and after the characters the specials made from the TFM
// header's strings, the postamble, the padding and the summary.
#pragma once

#include "morvane.h"

// Printable ASCII (32 to 126) to itself, every other byte to a blank.
void build_ascii_map(morvane_run& run);

// pre, the identification, the comment "MORVANE 2.3 output", the trailer's design size
// and checksum, and hppp twice (the pixels are square).
void write_pk_preamble(morvane_run& run);

// The specials "codingscheme ", "identifier " and "fontfacebyte" where the TFM header
// holds them, the postamble, the end of the progress line, no-ops up to a multiple of
// 4 bytes, and the byte count on the terminal.
void write_pk_specials(morvane_run& run);
