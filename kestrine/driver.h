// Kestrine's top level: the search set-up, the start-up (banner, store, file names,
// files, tables), the TFM file, the CHR file, and the end of the PK file.
#pragma once

#include <string>

#include "kestrine.h"

// The whole run. Returns normally for a finished run and for the usage line (exit
// code 0); every other end throws program_stop with its exit code.
void run_kestrine(kestrine_run& run, int argc, char** argv);

// Writes the postamble and the no-op padding to a multiple of 4 bytes (an empty PK
// file stays empty), closes the PK file, and reports missing TFM widths.
void finish_pk_file(kestrine_run& run);

// True when the path names the same file (device and inode) as the open descriptor.
bool same_file(const std::string& path, int fd);
