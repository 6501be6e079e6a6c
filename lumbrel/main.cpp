#include <memory>

#include "lumbrel.h"
#include "program_stop.h"
#include "terminal.h"

int main(int argc, char** argv)
{
    auto run = std::make_unique<lumbrel_state>();
    int exit_code = 0;
    try {
        run_lumbrel(*run, argc, argv);
    } catch (const program_stop& stop) {
        exit_code = stop.exit_code;
    }
    try {
        term_flush();
    } catch (const program_stop& stop) {
        if (exit_code == 0)
            exit_code = stop.exit_code;
    }
    return exit_code;
}
