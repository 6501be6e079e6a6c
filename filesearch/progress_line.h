// The progress line: while a font is converted, every character shows one entry on
// the terminal, eight entries to a line. Lumbrel and Kestrine separate their entries
// by a blank ("'101 '102"); Tessaro and Morvane close each entry themselves ("[65] ").
// A line that is full, or broken for a message, ends with a blank and a line end.
#pragma once

inline constexpr int progress_per_line = 8;

enum class progress_style : unsigned char {
    blank_between,  // a blank before every entry but the first of a line
    closed_entries, // the entry writes its own separator
};

struct progress_line {
    int count = 0;  // entries on the current terminal line, 0 when it is empty
};

// Called before an entry is written: ends a full line, or writes the separator.
void progress_entry(progress_line& line, progress_style style);

// Ends a line that has entries on it, so that a message gets a line of its own.
void progress_break(progress_line& line);
