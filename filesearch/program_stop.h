// How a run ends early. Every stop of the programs (a file that cannot be found,
// a bad font, an I/O error) throws program_stop with the exit code; main() catches
// it and returns that code. Nothing is flushed or closed on the way out unless the
// code that stops says so: an output file being written keeps only what had already
// gone to the disk.
#pragma once

struct program_stop {
    int exit_code;
};

[[noreturn]] inline void stop_program(int exit_code)
{
    throw program_stop{exit_code};
}
