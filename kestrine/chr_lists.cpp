/*
 * Reads a CHR property list in one pass and writes the PK file while it reads. read_chr_file walks
 * the outer level. The properties coded below prop_special collect the preamble state. The first
 * special or CHARACTER list, or else the end of input, makes write_preamble run once; it then
 * raises min_outer_code so that those properties are refused from then on. Each CHARACTER list
 * resets the character state, sends its properties through character_handlers, and is then checked
 * against the TFM widths by check_character before pack_character writes it. All state is shared
 * through kestrine_run: the reader, the preamble, the tfm values, the character state and the
 * raster store.
 */
#include "chr_lists.h"

#include <array>
#include <cstdio>
#include <string>

#include "fixed_point.h"
#include "kestrine.h"
#include "pack_character.h"
#include "pk_format.h"
#include "pk_output.h"
#include "raster_commands.h"
#include "raster_lists.h"
#include "terminal.h"

namespace {

// The resolution assumed when the CHR file gives none: 100 dots per inch.
constexpr std::int32_t default_resolution = 100 * scaled_unity;
// Tolerances: 1/128 dot per inch and 1/128 pixel, and 2/65536 of an aspect ratio.
constexpr std::int64_t resolution_tolerance = 512;
constexpr std::int64_t pix_width_tolerance = 512;
constexpr std::int64_t aspect_tolerance = 2;
// A string this long or shorter has its length in one byte after pk_xxx1. A longer one uses the
// next opcode with a two-byte length.
constexpr int longest_xxx1 = 255;
constexpr int longest_comment = 255;

// The value saturates rather than wrapping, so a huge computed hppp or width stays at the 32-bit
// limit.
std::int32_t clamp_to_32_bits(std::int64_t v)
{
    return static_cast<std::int32_t>(v < INT32_MIN ? INT32_MIN : v > INT32_MAX ? INT32_MAX : v);
}

// "Bad CHR file: ", "Bad TFM file: " and "Warning: " lines, each on a line of its own.
void report(kestrine_run& run, const char* prefix, const std::string& text)
{
    // Breaking the progress line first makes the message start a line of its own.
    progress_break(run.reader.progress);
    term_line(prefix + text);
}

void bad_chr(kestrine_run& run, const char* text)
{
    report(run, "Bad CHR file: ", text);
}

void warning(kestrine_run& run, const std::string& text)
{
    report(run, "Warning: ", text);
}

// The properties of a CHARACTER list, by code: each reads its values and leaves the
// reader before the list's ")".

void read_ext(kestrine_run& run)
{
    run.chars.cur_ext = read_integer(run, -largest_magnitude);
    // The extension is shown right after the octal code already written by show_code.
    term_write("." + std::to_string(run.chars.cur_ext));
}

void read_charwd(kestrine_run& run)
{
    // CHARWD is read in fix_word units, while PIXWD, CHARDX and CHARDY are read in scaled units.
    // Each given flag records that a check against it is due.
    run.chars.cur_charwd = read_fixed(run, fix_word_unity);
    run.chars.charwd_given = true;
}

void read_pixwd(kestrine_run& run)
{
    run.chars.cur_pixwd = read_fixed(run, scaled_unity);
    run.chars.pixwd_given = true;
}

void read_chardx(kestrine_run& run)
{
    run.chars.cur_chardx = read_fixed(run, scaled_unity);
    run.chars.chardx_given = true;
}

void read_chardy(kestrine_run& run)
{
    run.chars.cur_chardy = read_fixed(run, scaled_unity);
    run.chars.chardy_given = true;
}

using character_handler = void (*)(kestrine_run&);

// The one dispatch of the CHR reader: the raster lists (codes 30 to 35) and the raster
// editing commands SHIFT to BIGPIXEL (codes 36 to 46) among the other properties. A
// slot without a handler is refused like an unknown name.
constexpr std::array<character_handler, prop_bigpixel + 1> character_handlers = [] {
    // The value-initialised array leaves every unassigned slot null, and read_character_list
    // refuses those slots.
    std::array<character_handler, prop_bigpixel + 1> table{};
    table[prop_ext] = read_ext;
    table[prop_charwd] = read_charwd;
    table[prop_pixwd] = read_pixwd;
    table[prop_chardx] = read_chardx;
    table[prop_chardy] = read_chardy;
    // One handler serves the whole range of raster list codes.
    for (int code = prop_raster; code <= prop_xcopy; ++code)
        table[code] = read_raster_list;
    table[prop_shift] = shift_command;
    table[prop_clip] = clip_command;
    table[prop_xreflect] = xreflect_command;
    table[prop_yreflect] = yreflect_command;
    table[prop_xyexchange] = xyexchange_command;
    table[prop_enlarge] = enlarge_command;
    table[prop_reduce] = reduce_command;
    table[prop_clean] = clean_command;
    table[prop_save] = save_command;
    table[prop_swap] = swap_command;
    table[prop_bigpixel] = bigpixel_command;
    return table;
}();

void show_code(kestrine_run& run, int code)
{
    progress_entry(run.reader.progress, progress_style::blank_between);
    char text[8];
    // The code is shown as three octal digits after a quote: 65 gives 65/64 = 1, 65/8%8 = 0, 65%8
    // = 1, that is '101. Eight bytes hold these and the terminator.
    std::snprintf(text, sizeof text, "'%o%o%o", code / 64, code / 8 % 8, code % 8);
    term_write(text);
}

// The widths and escapements of the character, checked against the TFM file and
// against the first list of the same code.
void check_character(kestrine_run& run)
{
    character_state& ch = run.chars;
    tfm_values& tfm = run.tfm;
    preamble_state& p = run.preamble;
    const int code = ch.cur_code;
    int w = tfm.width_index[code];
    // A repeated code is only compared with the dx and dy of its first list. Its width slot and
    // escapement were settled that first time.
    if (ch.char_seen[code]) {
        if (ch.chardx_given && ch.char_dx[code] != ch.cur_chardx)
            bad_chr(run, "inconsistent dx");
        if (ch.chardy_given && ch.char_dy[code] != ch.cur_chardy)
            bad_chr(run, "inconsistent dy");
    } else {
        ch.char_seen[code] = true;
        // cur_chardy was reset to 0 for this list, so an absent CHARDY stores 0.
        ch.char_dy[code] = ch.cur_chardy;
        if (w == 0) {
            // Not in the TFM file: the character gets a width slot of its own, its
            // width from CHARWD or PIXWD; when every slot is taken it shares slot 0.
            run.missing_widths = true;
            report(run, "Bad TFM file: ", "missing character");
            if (tfm.last_width < max_width_slots - 1) {
                w = ++tfm.last_width;
                tfm.width_index[code] = static_cast<std::uint8_t>(w);
            }
            if (ch.pixwd_given && !ch.charwd_given) {
                // Without a resolution or design size no width follows from pixels.
                const double factor = p.width_to_pixels;
                // The pixel width is turned back into a fix_word width with the same factor that
                // pix_width_of uses.
                ch.cur_charwd = factor == 0 ? 0 : clamp_to_32_bits(tfm_width_of(ch.cur_pixwd, factor));
            }
            // When neither CHARWD nor PIXWD was given, cur_charwd is still the 0 set at the start
            // of the list.
            tfm.tfm_width[w] = ch.cur_charwd;
            p.pix_width[w] = pix_width_of(ch.cur_charwd, p.width_to_pixels);
        }
        if (ch.chardx_given) {
            ch.char_dx[code] = ch.cur_chardx;
        } else {
            // The TFM width rounded to whole pixels; one beyond what a PK file can
            // hold is held at the largest whole number of pixels it can.
            std::int64_t pixels = whole_pixels(p.pix_width[w]);
            // This bound keeps pixels * scaled_unity within INT32_MAX.
            constexpr std::int64_t most_pixels = INT32_MAX / scaled_unity;
            if (pixels > most_pixels)
                pixels = most_pixels;
            if (pixels < -most_pixels - 1)
                pixels = -most_pixels - 1;
            ch.char_dx[code] = static_cast<std::int32_t>(pixels * scaled_unity);
        }
    }
    // These checks run for every list of the code. For a character just given its own slot from
    // CHARWD, the first one holds by construction.
    if (ch.charwd_given && tfm.tfm_width[w] != ch.cur_charwd)
        bad_chr(run, "wrong char width");
    if (ch.pixwd_given && differs_by_more(ch.cur_pixwd, p.pix_width[w], pix_width_tolerance))
        bad_chr(run, "inconsistent pix width");
    // A warning is given when the escapement is more than one whole pixel (scaled_unity) away from
    // the width.
    if (differs_by_more(p.pix_width[w], ch.char_dx[code], scaled_unity))
        warning(run, "dx differs from TFM width by more than one pixel");
    if (ch.char_dx[code] % scaled_unity != 0)
        warning(run, "non-integer dx");
    if (ch.char_dy[code] != 0)
        warning(run, "non-zero dy");
}

void read_character_list(kestrine_run& run)
{
    chr_reader& r = run.reader;
    character_state& ch = run.chars;
    // The raster lists and commands of this list then build the character from nothing.
    run.store.max_x = 0;  // the raster starts empty
    ch.cur_ext = 0;
    // cur_pixwd and cur_chardx are not reset, because they are read only when their given flags
    // are set.
    ch.cur_charwd = 0;
    ch.cur_chardy = 0;
    ch.charwd_given = ch.pixwd_given = ch.chardx_given = ch.chardy_given = false;
    ch.cur_code = static_cast<std::uint8_t>(read_byte_value(run));
    show_code(run, ch.cur_code);

    // Inside the list the level is 1. The ")" that closes the list, passed to skip_to_close, drops
    // it to 0 and ends the loop.
    while (r.paren_level == 1) {
        while (r.scan_char == ' ')
            next_char(r);
        if (r.scan_char == '(') {
            read_property_name(r, run.properties);
            const int code = run.properties.cur_property;
            if (code == prop_comment) {
                skip_to_close(r);
            } else if (code < prop_ext || code > prop_bigpixel) {
                scan_error(r, "This property name doesn't belong in a CHARACTER list");
                skip_to_close(r);
            } else if (character_handlers[code] == nullptr) {
                scan_error(r, "Sorry, I don't know that property name");
                skip_to_close(r);
            } else {
                character_handlers[code](run);
                finish_item(r);
            }
        } else if (r.scan_char == ')') {
            skip_to_close(r);
        } else {
            skip_junk(r);
        }
    }
    // Give the ")" back: the outer level takes it again once the packet is written.
    --r.scan_pos;
    ++r.paren_level;
    r.scan_char = ')';

    // The check runs first, so that the width slot, char_dx and char_dy of this code are set
    // before packing.
    check_character(run);
    pack_character(run);
}

void write_special(kestrine_run& run)
{
    read_string(run);
    const chr_string& s = run.string;
    if (s.string_len <= longest_xxx1) {
        pk_out1(run.pk_file, pk_xxx1);
        pk_out1(run.pk_file, s.string_len);
    } else {
        pk_out1(run.pk_file, pk_xxx1 + 1);
        pk_out2(run.pk_file, s.string_len);
    }
    for (int k = 0; k < s.string_len; ++k)
        pk_out1(run.pk_file, s.string_buf[k]);
}

void outer_property(kestrine_run& run, int code)
{
    preamble_state& p = run.preamble;
    switch (code) {
    case prop_checksum:
        // The checksum must match the TFM file exactly, with no tolerance.
        if (read_word_value(run) != run.tfm.tfm_checksum)
            bad_chr(run, "wrong checksum");
        break;
    case prop_design_size:
        if (read_fixed(run, fix_word_unity) != run.tfm.tfm_design_size)
            bad_chr(run, "wrong design size");
        break;
    case prop_preamble:
        // write_preamble takes the comment from run.string. The first special then triggers the
        // preamble before its own read_string reuses the buffer.
        read_string(run);  // kept in the string buffer until the preamble is written
        break;
    case prop_hppp:
        p.hppp = read_fixed(run, scaled_unity);
        p.hppp_given = true;
        break;
    case prop_vppp:
        p.vppp = read_fixed(run, scaled_unity);
        p.vppp_given = true;
        break;
    case prop_resolution:
        p.resolution = read_fixed(run, scaled_unity);
        p.resolution_given = true;
        break;
    case prop_aspect_ratio:
        p.aspect_ratio = read_fixed(run, scaled_unity);
        p.aspect_given = true;
        break;
    case prop_special:
        write_special(run);
        break;
    case prop_num_special:
        // NUMSPECIAL becomes a yyy command followed by its four-byte scaled value.
        pk_out1(run.pk_file, pk_yyy);
        pk_out4(run.pk_file, read_fixed(run, scaled_unity));
        break;
    case prop_character:
        read_character_list(run);
        break;
    default:
        break;
    }
}

} // namespace

void write_preamble(kestrine_run& run)
{
    preamble_state& p = run.preamble;
    byte_file& pk = run.pk_file;
    chr_string& comment = run.string;
    // From here on, properties below prop_special are refused. The tests before the calls to
    // write_preamble also fail, so it runs only once.
    p.min_outer_code = prop_special;
    pk_out1(pk, pk_pre);
    pk_out1(pk, pk_id);
    // The comment length goes out in a single byte.
    if (comment.string_len > longest_comment) {
        bad_chr(run, "preamble comment truncated to 255 characters");
        comment.string_len = longest_comment;
    }
    pk_out1(pk, comment.string_len);
    for (int k = 0; k < comment.string_len; ++k)
        pk_out1(pk, comment.string_buf[k]);
    pk_out4(pk, run.tfm.tfm_design_size);
    pk_out4(pk, run.tfm.tfm_checksum);

    // Resolution and hppp are cross-checked only when both are given; otherwise one is derived
    // from the other.
    if (p.hppp_given && p.resolution_given &&
        differs_by_more(p.resolution, resolution_from_hppp(p.hppp), resolution_tolerance))
        bad_chr(run, "resolution inconsistent with hppp");
    if (!p.hppp_given) {
        if (!p.resolution_given) {
            warning(run, "missing resolution assumed to be 100");
            p.resolution = default_resolution;
        }
        p.hppp = clamp_to_32_bits(hppp_from_resolution(p.resolution));
    }
    pk_out4(pk, p.hppp);

    // A zero hppp (which only a CHR file saying so gives) has no ratio: it counts as 0.
    if (p.vppp_given && p.aspect_given &&
        differs_by_more(p.aspect_ratio, p.hppp == 0 ? 0 : aspect_ratio_of(p.hppp, p.vppp),
                        aspect_tolerance))
        bad_chr(run, "aspect ratio inconsistent with vppp");
    if (!p.vppp_given) {
        const double hppp_pixels = static_cast<double>(p.hppp) / scaled_unity;
        // aspect_ratio in scaled units times hppp in pixels gives a scaled vppp: a ratio of 1.5
        // and an hppp of 4 pixels give a vppp of 6 pixels.
        p.vppp = p.aspect_given ? clamp_to_32_bits(round_real(p.aspect_ratio * hppp_pixels)) : p.hppp;
    }
    pk_out4(pk, p.vppp);
    if (p.vppp != p.hppp) {
        // The warning shows the ratio vppp/hppp to five decimals.
        const double ratio = p.hppp == 0 ? 0.0 : static_cast<double>(p.vppp) / p.hppp;
        warning(run, "aspect ratio is " + fixed_decimal(ratio, 5));
    }

    // Every TFM slot gets its pixel width here, which check_character then compares and extends.
    // The preamble is always written before the first CHARACTER list.
    p.width_to_pixels = width_to_pixels_of(p.hppp, run.tfm.tfm_design_size);
    pix_widths_of(run.tfm, p.width_to_pixels, p.pix_width);
}

void read_chr_file(kestrine_run& run)
{
    chr_reader& r = run.reader;
    preamble_state& p = run.preamble;
    // A blank start makes the loop read the first real character.
    r.scan_char = ' ';
    do {
        while (r.scan_char == ' ')
            next_char(r);
        if (r.scan_char == '(') {
            read_property_name(r, run.properties);
            const int code = run.properties.cur_property;
            if (code == prop_comment) {
                skip_to_close(r);
            } else if (code > prop_character) {
                scan_error(r, "This property name doesn't belong on the outer level");
                skip_to_close(r);
            } else if (code < p.min_outer_code) {
                scan_error(r, "This property name doesn't belong after the preamble");
                skip_to_close(r);
            } else {
                // The first special or CHARACTER list writes the preamble before it writes
                // anything of its own.
                if (code >= prop_special && p.min_outer_code < prop_special)
                    write_preamble(run);
                outer_property(run, code);
                finish_item(r);
            }
        } else if (r.scan_char == ')' && !r.input_ended) {
            scan_error(r, "Extra right parenthesis");
            ++r.scan_pos;
            r.scan_char = ' ';
        } else if (!r.input_ended) {
            skip_junk(r);
        }
    } while (!r.input_ended);
    // With no special and no character in the file, the preamble is still written once, at the
    // end.
    if (p.min_outer_code < prop_special)
        write_preamble(run);
    term_char('.');
    term_end_line();
    r.progress.count = 0;
    for (int c = 0; c < 256; ++c) {
        // A TFM character with a width index but no CHARACTER list in the file is reported here.
        if (run.tfm.width_index[c] > 0 && !run.chars.char_seen[c])
            term_line("Character " + std::to_string(c) + " missing information!");
    }
}
