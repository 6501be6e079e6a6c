// Kestrine's entry: the terminal started, the driver run on a fresh kestrine_run, and
// the way the run ended turned into the exit status.
#include "driver.h"
#include "program_main.h"

int main(int argc, char** argv)
{
    return program_main<kestrine_run, run_kestrine>(argc, argv);
}
