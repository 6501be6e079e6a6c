/*
 * Runs the shared start of every program. Each begin_run returns false when --help or --version
 * has been answered, before any banner; the second overload sets up the TFM search before the
 * banner. settle_file_names prints the usage line when no input name is given.
 */
#include "program_start.h"

#include "program_stop.h"
#include "terminal.h"

bool begin_run(int argc, char** argv, const program_help& help)
{
    if (answer_help_or_version(argc, argv, help))
        return false;
    term_line(help.banner);
    return true;
}

bool begin_run(int argc, char** argv, const program_help& help, search_state& search)
{
    if (answer_help_or_version(argc, argv, help))
        return false;
    // With argc 0 the search set-up gets an empty program name.
    search_setup(search, argc > 0 ? argv[0] : "");
    term_line(help.banner);
    return true;
}

void require_memory(bool allocated, std::string_view message)
{
    if (allocated)
        return;
    term_line(message);
    stop_program(exit_fatal);
}

bool settle_file_names(file_names& names, int argc, char** argv, const program_help& help)
{
    names = make_file_names(argc, argv);
    if (!get_input_name(names, help.input_ext)) {
        term_line(help.usage);
        return false;
    }
    // Offset 2: the output is the second argument after the options.
    get_output_name(names, 2, help.output_ext);
    return true;
}
