// The whole of every program's main: the terminal started, the program's run state
// made fresh, its driver run on it, and the way the run ended turned into the exit
// status: exit_normal when the driver returns, the code of its program_stop otherwise;
// a failed write of the last terminal output gives the system's error number instead.
//
//   int main(int argc, char** argv)
//   {
//       return program_main<lumbrel_run, run_lumbrel>(argc, argv);
//   }
//
// The driver is a template argument, so the call is an ordinary direct call.
#pragma once

#include <memory>

#include "program_stop.h"
#include "terminal.h"

template <class Run, void (*run_driver)(Run&, int, char**)>
int program_main(int argc, char** argv)
{
    start_terminal();
    try {
        // On the heap: a run state holds the tables of a whole run.
        run_driver(*std::make_unique<Run>(), argc, argv);
    } catch (const program_stop& stop) {
        return end_terminal(stop.exit_code);
    }
    return end_terminal(exit_normal);
}
