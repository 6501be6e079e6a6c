/*
 * Counts the progress entries on the current terminal line: progress_entry runs before each entry,
 * and progress_break runs before a message.
 */
#include "progress_line.h"

#include "terminal.h"

void progress_entry(progress_line& line, progress_style style)
{
    // A full line ends with a blank, and the new entry then becomes the first of the next line, so
    // it gets no separator.
    if (line.count == progress_per_line) {
        term_line(" ");
        line.count = 0;
    } else if (line.count > 0 && style == progress_style::blank_between) {
        term_char(' ');
    }
    ++line.count;
}

void progress_break(progress_line& line)
{
    if (line.count > 0)
        term_line(" ");
    line.count = 0;
}
