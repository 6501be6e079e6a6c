#include "driver.h"

#include <sys/stat.h>

#include "chr_lists.h"
#include "pk_format.h"
#include "pk_output.h"
#include "program_stop.h"
#include "terminal.h"

namespace {

constexpr const char* banner = "This is Kestrine, Version 1.1/Halvern 2.2";
constexpr const char* usage = "Usage:  Kestrine [<chr> [<pk>]]";

[[noreturn]] void bad_tfm(kestrine_run& run)
{
    term_line(" bad TFM file");
    term_line(" Use TFtoPL/PLtoTF to diagnose and correct the problem");
    fatal_stop(run);
}

void read_tfm_file(kestrine_run& run)
{
    if (!read_tfm_words(run.tfm_file, run.tfm))
        bad_tfm(run);
}

// Both inputs are open before the PK file is created, so that a missing or mistyped
// input leaves every file as it was; a PK file that would be one of them is refused.
void open_files(kestrine_run& run)
{
    file_names& names = run.names;
    compose_input_name(names);
    if (!open_chr_file(run.reader, names.cur_name))
        abort_not_found(names);
    open_tfm_file(names, run.search, run.tfm_file);  // by the CHR file's name
    compose_output_name(names);
    if (same_file(names.cur_name, run.reader.chr_file.fd) || same_file(names.cur_name, run.tfm_file.fd))
        abort_no_output(names);
    assign_file(run.pk_file, names.cur_name);
    if (!open_write(run.pk_file))
        abort_no_output(names);
}

// False after the usage line (no input name given).
bool start_up(kestrine_run& run, int argc, char** argv)
{
    term_line(banner);
    // Free memory means little here: the store takes the largest size it can use.
    if (!allocate_store(run.store, largest_max_row)) {
        term_line("Not enough memory for Kestrine");
        stop_program(exit_fatal);
    }
    run.names = make_file_names(argc, argv);
    if (!get_input_name(run.names, ".chr")) {
        term_line(usage);
        return false;
    }
    get_output_name(run.names, 2, ".pk");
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

bool same_file(const std::string& path, int fd)
{
    struct stat a;
    struct stat b;
    if (fd < 0 || ::stat(path.c_str(), &a) != 0 || ::fstat(fd, &b) != 0)
        return false;
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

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

void cant_happen(kestrine_run& run, const char* what)
{
    term_line(std::string(" This can't happen (") + what + ")");
    fatal_stop(run);
}

void run_kestrine(kestrine_run& run, int argc, char** argv)
{
    search_setup(run.search, argc > 0 ? argv[0] : "");
    if (!start_up(run, argc, argv))
        return;
    init_property_names(run.properties);
    read_tfm_file(run);
    read_chr_file(run);
    finish_pk_file(run);
}
