#include "driver.h"

#include "chr_lists.h"
#include "pk_format.h"
#include "pk_output.h"
#include "program_start.h"
#include "program_stop.h"
#include "run_files.h"
#include "terminal.h"

namespace {

constexpr program_help help{"This is Kestrine, Version 1.1/Halvern 2.2",
                            "Usage:  Kestrine [<chr> [<pk>]]", "kestrine",
                            "Compiles CHR text into a PK font, with the widths of the font's TFM file.",
                            ".chr", ".pk"};

void read_tfm_file(kestrine_run& run)
{
    if (!read_tfm_words(run.tfm_file, run.tfm))
        bad_tfm(run);
}

// The TFM file and the CHR file come first: a missing input stops the run before the
// PK file is created, so an existing PK file of that name is never lost to a mistyped
// name; and the PK file may be neither of them.
void open_files(kestrine_run& run)
{
    open_tfm_file(run.names, run.search, run.tfm_file);  // by the CHR file's name
    open_input_file(run.names, run.reader.chr_file, run.reader.text);
    create_output_file(run.names, run.pk_file,
                       {identity_of(run.reader.chr_file), identity_of(run.tfm_file)});
}

// False after the usage line (no input name given).
bool start_up(kestrine_run& run, int argc, char** argv)
{
    // Free memory means little here: the store takes the largest size it can use.
    require_memory(allocate_store(run.store, largest_max_row), "Not enough memory for Kestrine");
    if (!settle_file_names(run.names, argc, argv, help))
        return false;
    build_char_to_code(run.reader);
    for (int c = 0; c < 256; ++c) {
        run.chars.char_seen[c] = false;
        run.tfm.width_index[c] = 0;
    }
    open_files(run);
    run.string.string_len = 0;
    build_raster_tables(run.tables);
    run.missing_widths = false;
    run.preamble = preamble_state{};
    return true;
}

} // namespace

void finish_pk_file(kestrine_run& run)
{
    byte_file& pk = run.pk_file;
    if (pk.state == file_state::writing) {
        if (file_position(pk) > 0) {
            pk_out1(pk, pk_post);
            while (file_position(pk) % 4 != 0)
                pk_out1(pk, pk_no_op);
        }
        close_file(pk);
    }
    if (run.missing_widths)
        term_line("Missing TFM width values, use TFtoPL/PLtoTF!");
}

void fatal_stop(kestrine_run& run)
{
    finish_pk_file(run);
    stop_program(exit_fatal);
}

void bad_tfm(kestrine_run& run)
{
    term_line(" bad TFM file");
    term_line(" Use TFtoPL/PLtoTF to diagnose and correct the problem");
    fatal_stop(run);
}

void cant_happen(kestrine_run& run, const char* what)
{
    term_line(std::string(" This can't happen (") + what + ")");
    fatal_stop(run);
}

void run_kestrine(kestrine_run& run, int argc, char** argv)
{
    if (!begin_run(argc, argv, help, run.search))
        return;
    if (!start_up(run, argc, argv))
        return;
    init_property_names(run.properties);
    read_tfm_file(run);
    read_chr_file(run);
    finish_pk_file(run);
}
