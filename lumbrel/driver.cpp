#include "driver.h"

#include <cstdio>
#include <string>

#include "decode_character.h"
#include "write_character.h"
#include "fixed_point.h"
#include "pk_format.h"
#include "program_start.h"
#include "program_stop.h"
#include "run_files.h"
#include "terminal.h"

namespace {

constexpr program_help help{"This is Lumbrel, Version 1.1/Halvern 2.2",
                            "Usage:  Lumbrel [<pk> [<chr>]]", "lumbrel",
                            "Turns a PK font into CHR text, checked against the font's TFM file.",
                            ".pk", ".chr"};
constexpr const char* header_comment = "(COMMENT Lumbrel 1.1 output)";
constexpr int preamble_name_length = 8;  // PREAMBLE
constexpr int special_name_length = 7;   // SPECIAL

void initialise(lumbrel_run& run)
{
    for (int c = 0; c < 256; ++c) {
        run.char_seen[c] = false;
        run.tfm.width_index[c] = 0;
    }
    run.window.mark = run.window.position = run.window.limit = 0;
    build_raster_tables(run.tables);
    run.chr.chr_level = 0;
    run.progress = progress_line{};
    run.pk_ok = true;
    run.tfm_missing = false;
}

// The font files come first, and the PK file must begin as a PK file does: a missing
// or wrong input stops the run before the CHR file is created, so an existing CHR
// file of that name is never lost to a mistyped name.
void open_font_files(lumbrel_run& run)
{
    open_tfm_file(run.names, run.search, run.tfm_file);
    open_input_file(run.names, run.window.file);
    pk_window& w = run.window;
    pk_need(run, 3);
    if (pk_byte(w) != pk_pre || pk_byte(w) != pk_id)
        bad_pk_file(run);
}

// The CHR file, which may be neither of the font files, with its header line.
void open_chr_file(lumbrel_run& run)
{
    create_output_file(run.names, run.chr.file,
                       {identity_of(run.window.file), identity_of(run.tfm_file)});
    chr_text(run.chr, header_comment);
    chr_new_line(run.chr);
    // On the disk at once: a run that stops without finishing the CHR file (a failed
    // read) leaves it with this line.
    flush_text_writer(run.chr.file);
}

void read_tfm_file(lumbrel_run& run)
{
    if (!read_tfm_words(run.tfm_file, run.tfm))
        bad_tfm(run);
    close_file(run.tfm_file);
}

// The chr_string of the next length bytes of the window.
void window_string(lumbrel_run& run, std::int64_t length, int name_length)
{
    pk_need(run, length);
    pk_window& w = run.window;
    chr_string(run.chr, w.bytes.get() + w.position, static_cast<std::size_t>(length), name_length);
    w.position += static_cast<std::int32_t>(length);
}

// The preamble after its first two bytes: the comment, then the design size and
// checksum of the TFM file (checked against the PK values), the resolution, and the
// pixel widths.
void read_preamble(lumbrel_run& run)
{
    pk_window& w = run.window;
    chr_writer& chr = run.chr;
    chr_open(chr, "PREAMBLE");
    int k = pk_byte(w);
    window_string(run, k, preamble_name_length);

    pk_need(run, 16);
    std::int32_t ds = pk_positive_quad(run);
    if (ds != run.tfm.tfm_design_size)
        report_bad_pk(run, "wrong design size");
    chr_open(chr, "DESIGNSIZE");
    chr_fix_word(chr, run.tfm.tfm_design_size);
    for (const char* line : {"(COMMENT DESIGNSIZE IS IN POINTS)",
                             "(COMMENT CHARWD ARE MULTIPLES OF DESIGNSIZE)",
                             "(COMMENT MOST OTHER DIMENSIONS ARE IN PIXELS)"}) {
        chr_text(chr, line);
        chr_new_line(chr);
    }
    std::int32_t cs = pk_quad(w);
    if (cs != run.tfm.tfm_checksum && cs != 0)
        report_bad_pk(run, "wrong checksum");
    chr_open(chr, "CHECKSUM");
    chr_octal(chr, run.tfm.tfm_checksum);
    chr_close(chr);

    run.hppp = pk_quad(w);
    chr_open(chr, "HPPP");
    chr_scaled(chr, run.hppp);
    chr_open(chr, "RESOLUTION");
    chr_scaled(chr, resolution_from_hppp(run.hppp));

    run.vppp = pk_quad(w);
    if (run.vppp != run.hppp) {
        double ratio = static_cast<double>(run.vppp) / run.hppp;
        chr_open(chr, "VPPP");
        chr_scaled(chr, run.vppp);
        chr_open(chr, "ASPECTRATIO");
        chr_scaled(chr, aspect_ratio_of(run.hppp, run.vppp));
        progress_break(run.progress);
        term_line("Warning: aspect ratio is " + fixed_decimal(ratio, 5));
    }

    run.width_to_pixels = width_to_pixels_of(run.hppp, run.tfm.tfm_design_size);
    pix_widths_of(run.tfm, run.width_to_pixels, run.pix_width);
}

void read_commands(lumbrel_run& run)
{
    pk_window& w = run.window;
    chr_writer& chr = run.chr;
    for (;;) {
        w.mark = w.position;
        pk_need(run, 0);
        int op = pk_byte(w);
        if (op < pk_xxx1) {
            decode_character(run, op);
        } else if (op <= pk_xxx4) {
            chr_open(chr, "SPECIAL");
            int b = op - pk_xxx1 + 1;
            pk_need(run, b);
            std::int64_t length = b == 4 ? pk_positive_quad(run)
                                         : static_cast<std::int64_t>(pk_unsigned(w, b));
            window_string(run, length, special_name_length);
        } else if (op == pk_yyy) {
            chr_open(chr, "NUMSPECIAL");
            pk_need(run, 4);
            chr_scaled(chr, pk_quad(w));
        } else if (op == pk_no_op) {
            // nothing to write
        } else if (op == pk_post) {
            return;
        } else {
            bad_pk_file(run);
        }
    }
}

// Characters of the TFM file without a packet, listed inside one comment so that
// Kestrine passes over them.
void list_missing_characters(lumbrel_run& run)
{
    for (int c = 0; c < 256; ++c) {
        if (run.tfm.width_index[c] == 0 || run.char_seen[c])
            continue;
        term_line("Character " + std::to_string(c) + " missing information!");
        write_missing_character(run, c);
    }
    if (run.chr.chr_level == 1)
        chr_close(run.chr);  // the comment
}

// A stop before the CHR file is created leaves no CHR file at all.
[[noreturn]] void fatal_stop(lumbrel_run& run)
{
    if (text_writer_open(run.chr.file))
        finish_chr_file(run);
    stop_program(exit_fatal);
}

} // namespace

void progress_code(lumbrel_run& run, int code, std::int32_t extension)
{
    progress_entry(run.progress, progress_style::blank_between);
    char text[32];
    std::snprintf(text, sizeof text, "'%03o", static_cast<unsigned>(code));
    term_write(text);
    if (extension != 0) {
        term_char('.');
        term_write(std::to_string(extension));
    }
}

void report_bad_pk(lumbrel_run& run, const char* text)
{
    run.pk_ok = false;
    progress_break(run.progress);
    term_line(std::string("Bad PK file: ") + text);
}

void report_warning(lumbrel_run& run, const char* text)
{
    progress_break(run.progress);
    term_line(std::string("Warning: ") + text);
}

void finish_chr_file(lumbrel_run& run)
{
    chr_writer& chr = run.chr;
    while (chr.chr_level > 0)
        chr_close(chr);
    if (!run.pk_ok) {
        chr_text(chr, "(COMMENT THE PK FILE WAS BAD, SO THE DATA HAS BEEN CHANGED!)");
        chr_new_line(chr);
    }
    if (run.tfm_missing) {
        chr_text(chr, "(COMMENT MISSING TFM WIDTH VALUES, USE TFTOPL/PLTOTF!)");
        chr_new_line(chr);
    }
    close_text_writer(chr.file);
}

void bad_pk_file(lumbrel_run& run)
{
    // The CHR file holds what was read before the fault: its closing comment says so.
    run.pk_ok = false;
    term_line(" bad PK file");
    term_line(" Use PKtype to diagnose the problem");
    fatal_stop(run);
}

void bad_tfm(lumbrel_run& run)
{
    term_line(" bad TFM file");
    term_line(" Use TFtoPL/PLtoTF to diagnose and correct the problem");
    fatal_stop(run);
}

void pk_too_big(lumbrel_run& run)
{
    term_line(" The PK file is bigger than I can handle!");
    fatal_stop(run);
}

void run_lumbrel(lumbrel_run& run, int argc, char** argv)
{
    if (!begin_run(argc, argv, help, run.search))
        return;
    require_memory(allocate_pk_window(run.window) && allocate_run_list(run.runs),
                   "Not enough memory for Lumbrel");
    if (!settle_file_names(run.names, argc, argv, help))
        return;
    initialise(run);
    open_font_files(run);
    open_chr_file(run);
    read_tfm_file(run);
    read_preamble(run);
    read_commands(run);
    term_char('.');
    term_end_line();
    list_missing_characters(run);
    if (run.chr.chr_level != 0)
        term_line("This program isn't working!");
    finish_chr_file(run);
}
