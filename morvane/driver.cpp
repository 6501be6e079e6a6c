#include "driver.h"

#include <new>
#include <string>

#include "fixed_point.h"
#include "pk_file_ends.h"
#include "program_start.h"
#include "program_stop.h"
#include "pxl_format.h"
#include "pxl_loading.h"
#include "pxl_packer.h"
#include "run_files.h"
#include "search.h"
#include "terminal.h"
#include "tfm_checks.h"

namespace {

constexpr program_help help{"This is Morvane, Version 2.3/Halvern 2.2",
                            "Usage:  Morvane [<pxl [<pk>]]", "morvane",
                            "Turns a PXL font into a PK font, with the widths of the font's TFM file.",
                            ".pxl", ".pk"};

void create_pk_file(morvane_run& run)
{
    create_output_file(run.names, run.pk_file,
                       {identity_of(run.pxl_file), identity_of(run.tfm_file)});
}

// Every directory entry with a raster pointer, in code order.
void convert_characters(morvane_run& run)
{
    const std::int32_t directory = run.dir_pos;
    run.char_code = 0;
    for (run.dir_pos = directory; run.dir_pos < run.trailer_pos; run.dir_pos += pxl_entry_words) {
        if (run.cell_memory[run.dir_pos + 2] != 0)
            pack_pxl_character(run);
        ++run.char_code;
    }
}

} // namespace

bool allocate_cell_memory(morvane_run& run)
{
    // Whole groups of four cells, so that every index up to max_mem_size is inside.
    // They are not cleared: every cell is written (a PXL word, a work area) before it
    // is read.
    const std::size_t cells = (static_cast<std::size_t>(run.max_mem_size) / 4 + 1) * 4;
    run.cell_memory.reset(new (std::nothrow) std::int32_t[cells]);
    return run.cell_memory != nullptr;
}

void set_scale(morvane_run& run)
{
    const std::int32_t magnification = trailer_magnification(run);
    const std::int32_t design_size = trailer_design_size(run);
    run.pixel_factor = pixel_factor_of(magnification, design_size);
    // The magnification was checked on loading: its hppp fits 32 bits.
    run.hppp = static_cast<std::int32_t>(hppp_from_magnification(magnification));
}

void fatal_close(morvane_run& run)
{
    if (run.pk_file.state != file_state::closed)
        close_file(run.pk_file);
    stop_program(exit_bad_font);
}

void fatal_font_error(morvane_run& run, std::string_view text)
{
    term_char(' ');
    term_line(text);
    fatal_close(run);
}

void run_morvane(morvane_run& run, int argc, char** argv)
{
    if (!begin_run(argc, argv, help, run.search))
        return;
    require_memory(allocate_cell_memory(run), "Not enough memory for Morvane");
    if (!settle_file_names(run.names, argc, argv, help))
        return;
    build_ascii_map(run);
    build_raster_tables(run.tables);
    run.chars_done = 0;

    // The inputs are opened, and the PXL file's identification checked, before the
    // PK file is created: a run that cannot start leaves every file as it was.
    open_pxl_file(run);
    open_tfm_file(run.names, run.search, run.tfm_file);
    create_pk_file(run);

    load_pxl(run);
    check_tfm(run);
    set_scale(run);
    write_pk_preamble(run);
    convert_characters(run);
    write_pk_specials(run);
    close_file(run.pk_file);
}
