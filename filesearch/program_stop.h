// How a run ends early. Every stop of the programs (a file that cannot be found,
// a bad font, an I/O error) throws program_stop with the exit code; main() catches
// it and returns that code. Nothing is flushed or closed on the way out unless the
// code that stops says so: an output file being written keeps only what had already
// gone to the disk.
#pragma once

// The exit codes the four programs share. An I/O error ends a run with the system's
// error number instead.
inline constexpr int exit_normal = 0;       // also after non-fatal messages, and the usage line
inline constexpr int exit_bad_font = 3;     // Morvane's and Tessaro's fatal errors
inline constexpr int exit_fatal = 4;        // a file not found or not created, the directory
                                            // cache or memory too small, and every fatal
                                            // error of Kestrine and Lumbrel
inline constexpr int exit_bad_number = 106; // Morvane's magnification reply is no integer

struct program_stop {
    int exit_code;
};

[[noreturn]] inline void stop_program(int exit_code)
{
    throw program_stop{exit_code};
}
