/*
 * Runs Lumbrel on a run state kept on the heap; a program_stop thrown anywhere becomes the exit
 * code given to end_terminal.
 */
#include <memory>

#include "lumbrel.h"
#include "program_stop.h"
#include "terminal.h"

int main(int argc, char** argv)
{
    start_terminal();
    auto run = std::make_unique<lumbrel_state>();
    int exit_code = 0;
    try {
        run_lumbrel(*run, argc, argv);
    } catch (const program_stop& stop) {
        exit_code = stop.exit_code;
    }
    return end_terminal(exit_code);
}
