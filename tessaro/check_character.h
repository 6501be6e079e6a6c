// A character packet's header, read and checked against what Tessaro can convert:
// codes 0..127 in the short forms and 0..255 in the long form (0..127 with "-s"),
// rasters of at most 65535 by 65535 pixels and rows of at most 6400, offsets of 16
// bits, each code once.
#pragma once

#include "tessaro.h"

// Reads the header of the packet with flag byte f into run.header, run.code,
// run.pk_end and run.packet. Returns nullptr when the character can be converted,
// otherwise the message that refuses it (" out of range!", ...); the header is then
// read only as far as the field that refuses it.
const char* check_character(tessaro_run& run, int f);
