#include <memory>

#include "driver.h"
#include "program_stop.h"
#include "terminal.h"

int main(int argc, char** argv)
{
    start_terminal();
    auto run = std::make_unique<kestrine_run>();
    int exit_code = 0;
    try {
        run_kestrine(*run, argc, argv);
    } catch (const program_stop& stop) {
        exit_code = stop.exit_code;
    }
    return end_terminal(exit_code);
}
