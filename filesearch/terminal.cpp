/*
 * Writes to the console's output stream and reads replies from its input. It records whether the
 * current line is open, so that a message can start on a line of its own. A failed write marks the
 * console broken, reports once on stderr and stops the run; later writes are then skipped without
 * a word.
 */
#include "terminal.h"

#include "platform.h"
#include "program_stop.h"

terminal console;

void terminal_write_failed()
{
    const int err = io_error_number();
    // The console is marked broken before the stop, so the final flush in end_terminal returns at
    // once instead of failing again.
    console.broken = true;
    std::fprintf(stderr, "! I/O error on standard output: %s\n", io_error_reason(err).c_str());
    stop_program(err);
}

void term_write(std::string_view text)
{
    if (text.empty() || console.broken)
        return;
    if (std::fwrite(text.data(), 1, text.size(), console.out) != text.size())
        terminal_write_failed();
    console.line_open = text.back() != '\n';
}

void term_char(char c)
{
    if (console.broken)
        return;
    if (std::fputc(c, console.out) == EOF)
        terminal_write_failed();
    console.line_open = c != '\n';
}

void term_end_line()
{
    term_char('\n');
}

void term_flush()
{
    if (console.broken)
        return;
    if (std::fflush(console.out) != 0)
        terminal_write_failed();
}

void start_terminal()
{
    ignore_broken_pipes();
}

int end_terminal(int exit_code)
{
    try {
        term_flush();
    } catch (const program_stop& stop) {
        // A flush failure replaces only a successful exit code; an earlier stop keeps its own
        // code.
        if (exit_code == 0)
            exit_code = stop.exit_code;
    }
    return exit_code;
}

void term_start_message()
{
    // An open line is closed with a blank and a line end, the same way full progress lines end.
    if (console.line_open) {
        term_char(' ');
        term_end_line();
    }
}

bool term_input_ended()
{
    return std::feof(console.in) || std::ferror(console.in);
}

std::string term_read_line()
{
    term_flush();
    std::string line;
    int c = std::fgetc(console.in);
    // The line feed of a carriage return and line feed that ended the last reply.
    if (console.skip_line_feed && c == '\n')
        c = std::fgetc(console.in);
    console.skip_line_feed = false;
    for (; c != EOF && c != '\n'; c = std::fgetc(console.in)) {
        if (c == '\r') {
            console.skip_line_feed = true;
            break;
        }
        line.push_back(static_cast<char>(c));
    }
    // The user's line end ends the terminal line too.
    console.line_open = false;
    return line;
}
