#include "driver.h"

#include <string>

#include "pk_format.h"
#include "pk_input.h"
#include "pk_raster.h"
#include "pxl_writer.h"
#include "terminal.h"

namespace {

constexpr std::int32_t max_small_code = pxl_small_entries - 1;   // 127
constexpr std::int32_t max_long_code = pxl_max_entries - 1;      // 255
constexpr std::int32_t max_raster_size = 65535;   // width and height are 16-bit
constexpr std::int32_t min_offset = -32768;       // offsets are signed 16-bit
constexpr std::int32_t max_offset = 32767;
constexpr int progress_per_line = 8;

void start_up(tessaro_run& run, int argc, char** argv)
{
    term_line("This is Tessaro, Version 2.3/Halvern 2.2");
    run.names = make_file_names(argc, argv);
}

// The option "-s" counts only when it is the one option given.
bool small_directory_asked(const file_names& names)
{
    return names.option_count == 1 && names.args.size() > 1 && names.args[1] == "-s";
}

void open_files(tessaro_run& run)
{
    compose_input_name(run.names);
    assign_file(run.pk_file, run.names.cur_name);
    if (!open_read(run.pk_file))
        abort_not_found(run.names);
    compose_output_name(run.names);
    assign_file(run.pxl_file, run.names.cur_name);
    if (!open_write(run.pxl_file))
        abort_no_output(run.names);
}

void read_preamble(tessaro_run& run)
{
    if (next_pk_byte(run) != pk_pre)
        bad_pk(run, "pre command missing");
    if (next_pk_byte(run) != pk_id)
        bad_pk(run, "Wrong version of packed file");
    for (int k = next_pk_byte(run); k > 0; --k)  // the comment
        next_pk_byte(run);
    run.design_size = pk_signed(run, 4);
    run.checksum = pk_signed(run, 4);
    const std::int32_t hppp = pk_signed(run, 4);
    const std::int32_t vppp = pk_signed(run, 4);
    if (hppp != vppp)
        term_line("Warning:  aspect ratio not 1:1!");
    run.magnification = magnification_from_hppp(hppp);
}

// Reads the header of the character packet with flag byte f into run.packet and
// run.code. Returns nullptr when the character can be converted, otherwise the
// message that refuses it; the header is then read only as far as that check.
const char* read_character_header(tessaro_run& run, int f)
{
    const pk_flag flag = decode_flag(f);
    run.dyn_f = flag.dyn_f;
    run.turn_on = flag.turn_on;
    pxl_char_entry& p = run.packet;
    p = pxl_char_entry{};
    std::int32_t w = 0, h = 0, hoff = 0, voff = 0;
    switch (flag.form) {
    case pk_form::long_form: {
        const std::int32_t pl = pk_signed(run, 4);
        run.code = pk_signed(run, 4);
        run.pk_end = pk_position(run) + pl;
        if (run.code < 0 || run.code > max_long_code)
            return " out of range!";
        p.tfm_width = pk_signed(run, 4);
        pk_signed(run, 4);  // dx
        pk_signed(run, 4);  // dy
        w = pk_signed(run, 4);
        if (w < 0 || w > max_raster_size)
            return " bad raster width!";
        h = pk_signed(run, 4);
        if (h < 0 || h > max_raster_size)
            return " bad raster height!";
        hoff = pk_signed(run, 4);
        if (hoff < min_offset || hoff > max_offset)
            return " bad horizontal offset!";
        voff = pk_signed(run, 4);
        if (voff < min_offset || voff > max_offset)
            return " bad vertical offset!";
        break;
    }
    case pk_form::extended_short: {
        const std::int32_t pl =
            flag.length_high * 65536 + static_cast<std::int32_t>(pk_unsigned(run, 2));
        run.code = static_cast<std::int32_t>(pk_unsigned(run, 1));
        run.pk_end = pk_position(run) + pl;
        if (run.code > max_small_code)
            return " out of range!";
        p.tfm_width = static_cast<std::int32_t>(pk_unsigned(run, 3));
        pk_unsigned(run, 2);  // dm
        w = static_cast<std::int32_t>(pk_unsigned(run, 2));
        h = static_cast<std::int32_t>(pk_unsigned(run, 2));
        hoff = pk_signed(run, 2);
        voff = pk_signed(run, 2);
        break;
    }
    case pk_form::short_form: {
        const std::int32_t pl =
            flag.length_high * 256 + static_cast<std::int32_t>(pk_unsigned(run, 1));
        run.code = static_cast<std::int32_t>(pk_unsigned(run, 1));
        run.pk_end = pk_position(run) + pl;
        if (run.code > max_small_code)
            return " out of range!";
        p.tfm_width = static_cast<std::int32_t>(pk_unsigned(run, 3));
        pk_unsigned(run, 1);  // dm
        w = static_cast<std::int32_t>(pk_unsigned(run, 1));
        h = static_cast<std::int32_t>(pk_unsigned(run, 1));
        hoff = pk_signed(run, 1);
        voff = pk_signed(run, 1);
        break;
    }
    }
    p.width = static_cast<std::uint16_t>(w);
    p.height = static_cast<std::uint16_t>(h);
    p.x_offset = static_cast<std::int16_t>(hoff);
    p.y_offset = static_cast<std::int16_t>(voff);
    if (run.small_directory && run.code > max_small_code)
        return " out of range!";
    if (pxl_words_per_row(w) > max_div_32)
        return " too wide (must increase max_div_32)!";
    if (run.directory[run.code].raster_pointer != 0)
        return " used second time!";
    return nullptr;
}

// Ends a progress line that holds codes, so that a message gets a line of its own.
void progress_break(tessaro_run& run)
{
    if (run.progress_count > 0) {
        term_line(" ");
        run.progress_count = 0;
    }
}

void progress_code(tessaro_run& run)
{
    if (run.progress_count == progress_per_line) {
        term_line(" ");
        run.progress_count = 0;
    }
    term_char('[');
    term_write(std::to_string(run.code));
    ++run.progress_count;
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

void convert_character(tessaro_run& run)
{
    pxl_char_entry& entry = run.directory[run.code];
    entry = run.packet;
    entry.raster_pointer = static_cast<std::int32_t>(file_position(run.pxl_file));
    if (run.code > run.max_code)
        run.max_code = run.code;
    progress_code(run);
    ++run.chars_done;
    start_raster(run);
    if (run.dyn_f == pk_bitmap_dyn_f)
        write_bitmap_rows(run);
    else
        write_run_rows(run);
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
        if (const char* refusal = read_character_header(run, f)) {
            progress_break(run);
            term_line("Character " + std::to_string(run.code) + refusal);
            skip_packet(run);
        } else {
            convert_character(run);
        }
    }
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

void run_tessaro(tessaro_run& run, int argc, char** argv)
{
    start_up(run, argc, argv);
    if (!get_input_name(run.names, ".pk")) {
        term_line("Usage:  Tessaro [-s] [<pk> [<pxl>]]");
        return;
    }
    get_output_name(run.names, 2, ".pxl");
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
