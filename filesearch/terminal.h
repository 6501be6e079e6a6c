// The terminal: everything the programs print goes to standard output, and the
// prompts read their replies from standard input, one line each.
#pragma once

#include <cstdio>
#include <string>
#include <string_view>

struct terminal {
    std::FILE* out = stdout;
    std::FILE* in = stdin;
    bool broken = false;       // a write failed: nothing more is written
    bool line_open = false;    // the last line written has no line end yet
    bool skip_line_feed = false;  // the last reply ended with a carriage return
};

// The one terminal of the run; a test may point it at other streams.
extern terminal console;

void term_write(std::string_view text);
void term_char(char c);
void term_end_line();
inline void term_line(std::string_view text)
{
    term_write(text);
    term_end_line();
}
void term_flush();

// Before a "!" message: a line that has something on it (the progress line) is ended
// with a blank and a line end, so that the message starts a line of its own.
void term_start_message();

// Flushes what was written (a prompt has no line end), then reads one line. A line
// ends with a line feed, a carriage return, or both; the line end is not part of the
// result. End of input gives an empty reply.
std::string term_read_line();

// True once standard input has ended (or can no longer be read), so that an empty
// reply can be told from an empty line.
bool term_input_ended();

// At the start of a run: a write to a closed pipe is reported like any other failed
// write, instead of ending the program silently.
void start_terminal();

// At the end of a run: flushes the terminal and gives the exit status, which a failed
// flush turns into the system's error number.
int end_terminal(int exit_code);

// A failed write to the terminal: a line on standard error, then the run ends with
// the system's error number.
[[noreturn]] void terminal_write_failed();
