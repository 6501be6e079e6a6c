#include "driver.h"

#include <string>

#include "check_character.h"
#include "decode_raster.h"
#include "fixed_point.h"
#include "pk_format.h"
#include "pk_input.h"
#include "program_start.h"
#include "program_stop.h"
#include "pxl_writer.h"
#include "run_files.h"
#include "terminal.h"

namespace {

constexpr std::int32_t max_small_code = pxl_small_entries - 1;   // 127
constexpr program_help help{"This is Tessaro, Version 2.3/Halvern 2.2",
                            "Usage:  Tessaro [-s] [<pk> [<pxl>]]", "tessaro",
                            "Turns a PK font into a PXL font.",
                            ".pk", ".pxl", "-s",
                            "only codes 0 to 127, in a directory of exactly 128 entries", false};

// The option "-s" counts only when it is the one option given.
bool small_directory_asked(const file_names& names)
{
    return names.option_count == 1 && names.args.size() > 1 && names.args[1] == "-s";
}

// The PK file first, and it must begin as a PK file does: a missing or wrong input
// stops the run before the PXL file is created, so an existing PXL file of that name
// is never lost to a mistyped name. Then the PXL file, which may not be the PK file.
void open_files(tessaro_run& run)
{
    open_input_file(run.names, run.pk_file);
    if (next_pk_byte(run) != pk_pre)
        bad_pk(run, "pre command missing");
    if (next_pk_byte(run) != pk_id)
        bad_pk(run, "Wrong version of packed file");
    create_output_file(run.names, run.pxl_file, {identity_of(run.pk_file)});
}

// The preamble after its first two bytes.
void read_preamble(tessaro_run& run)
{
    for (int k = next_pk_byte(run); k > 0; --k)  // the comment
        next_pk_byte(run);
    run.design_size = pk_signed(run, 4);
    run.checksum = pk_signed(run, 4);
    const std::int32_t hppp = pk_signed(run, 4);
    const std::int32_t vppp = pk_signed(run, 4);
    if (hppp != vppp)
        term_line("Warning:  aspect ratio not 1:1!");
    run.magnification = static_cast<std::int32_t>(magnification_from_hppp(hppp));
}

void progress_code(tessaro_run& run)
{
    progress_entry(run.progress, progress_style::closed_entries);
    term_char('[');
    term_write(std::to_string(run.code));
}

// A refused packet is passed over up to its end. A header that already reaches past
// that end means the packet length is wrong: what follows is no command.
void skip_packet(tessaro_run& run)
{
    if (pk_position(run) > run.pk_end)
        bad_pk(run, "Bad packet length");
    while (pk_position(run) < run.pk_end)
        next_pk_byte(run);
}

// The raster's rows go out as they are decoded: a bit map word by word, a packed
// raster row by row, each row as often as it repeats.
void convert_raster(tessaro_run& run)
{
    const std::int32_t w = run.packet.width;
    const std::int32_t h = run.packet.height;
    start_raster(run);
    if (run.header.flag.dyn_f == pk_bitmap_dyn_f) {
        for (std::int32_t row = 0; row < h; ++row)
            for (std::int32_t left = w; left > 0; left -= pxl_bits_per_word)
                write_raster_word(run, bitmap_word(run, left < pxl_bits_per_word ? left : pxl_bits_per_word));
        return;
    }
    // A raster without pixels takes no run count; whatever its packet holds beyond
    // the header is left to the packet-length check.
    if (w == 0 || h == 0)
        return;
    const std::int32_t row_words = pxl_words_per_row(w);
    for (std::int32_t rows_left = h; rows_left > 0;) {
        const std::int32_t copies = decode_run_row(run, rows_left);
        write_raster_row(run, row_words, copies);
        rows_left -= copies;
    }
    end_run_rows(run);
}

void convert_character(tessaro_run& run)
{
    pxl_char_entry& entry = run.directory[run.code];
    entry = run.packet;
    entry.raster_pointer = static_cast<std::int32_t>(file_position(run.pxl_file));
    if (run.code > run.max_code)
        run.max_code = run.code;
    progress_code(run);
    ++run.chars_done;
    convert_raster(run);
    term_write("] ");
    if (pk_position(run) != run.pk_end)
        bad_pk(run, "Bad packet length");
}

void read_characters(tessaro_run& run)
{
    for (;;) {
        const int f = skip_specials(run);
        if (f == pk_post)
            return;
        if (const char* refusal = check_character(run, f)) {
            progress_break(run.progress);
            term_line("Character " + std::to_string(run.code) + refusal);
            skip_packet(run);
        } else {
            convert_character(run);
        }
    }
}

// The directory and the trailer, the summary lines, and the PXL file closed.
void finish_pxl(tessaro_run& run)
{
    const std::int32_t dir = write_directory_and_trailer(run);
    const std::int32_t entries = run.max_code + 1;
    term_line(" ");
    term_line(std::to_string(pk_position(run)) + " bytes read from packed file.");
    term_line(std::to_string(std::uint64_t{file_position(run.pxl_file)} * 4) +
              " bytes written to pixel file,");
    term_line("directory with " + std::to_string(entries) + " entr" +
              (entries == 1 ? "y" : "ies") + " for " + std::to_string(run.chars_done) +
              " character" + (run.chars_done == 1 ? "" : "s") + " at word " +
              std::to_string(dir) + ".");
    close_file(run.pxl_file);
}

} // namespace

int skip_specials(tessaro_run& run)
{
    for (;;) {
        const int b = next_pk_byte(run);
        if (b < pk_xxx1)
            return b;
        if (b <= pk_xxx4) {
            // The length is unsigned; an xxx4 length with its top bit set counts as
            // negative and the special as empty.
            std::int32_t k = static_cast<std::int32_t>(pk_unsigned(run, b - pk_xxx1 + 1));
            for (; k > 0; --k)
                next_pk_byte(run);
        } else if (b == pk_yyy) {
            pk_unsigned(run, 4);
        } else if (b == pk_post) {
            return b;
        } else if (b != pk_no_op) {
            bad_pk(run, "Unexpected " + std::to_string(b));
        }
    }
}

void bad_pk(tessaro_run& run, std::string_view text)
{
    term_write(" Bad PK file: ");
    term_write(text);
    term_line("!");
    close_file(run.pxl_file);
    stop_program(exit_bad_font);
}

void run_tessaro(tessaro_run& run, int argc, char** argv)
{
    if (!begin_run(argc, argv, help))
        return;
    if (!settle_file_names(run.names, argc, argv, help))
        return;
    run.small_directory = small_directory_asked(run.names);
    run.directory.fill(pxl_char_entry{});
    run.max_code = run.small_directory ? max_small_code : -1;
    run.chars_done = 0;
    build_bit_tables(run);
    open_files(run);
    start_pxl(run);

    read_preamble(run);
    read_characters(run);
    while (!at_end(run.pk_file))  // the rest of the file after the postamble
        get_byte(run.pk_file);
    finish_pxl(run);
}
