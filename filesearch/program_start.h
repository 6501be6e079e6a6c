// The steps every program takes before its own work, in this order: --help or
// --version answered, the TFM search set up (by the programs that read TFM files), the
// banner, the program's memory taken, and the file names settled from the arguments or
// the prompts.
#pragma once

#include <string_view>

#include "file_names.h"
#include "program_help.h"
#include "search.h"

// --help or --version answered (false: the run is over), then the banner.
bool begin_run(int argc, char** argv, const program_help& help);
// The same with the TFM search set up between the two.
bool begin_run(int argc, char** argv, const program_help& help, search_state& search);

// Stops the run with the message ("Not enough memory for Lumbrel") and exit code 4
// unless the memory was had.
void require_memory(bool allocated, std::string_view message);

// The file names from the arguments, or asked for at the prompt: the input name with the
// program's input extension, the output name with its output extension. False after
// the usage line when no input name is given: the run is over.
bool settle_file_names(file_names& names, int argc, char** argv, const program_help& help);
