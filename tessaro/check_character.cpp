/*
 * Reads a PK character packet's header and returns nullptr when Tessaro can convert the character,
 * otherwise the message that refuses it. The long form's fields are checked one at a time as they
 * are read, so reading stops at the first bad one. The header is then copied, narrowed to 16 bits,
 * into run.packet before the directory, row-width and duplicate checks.
 */
#include "check_character.h"

#include "pk_input.h"

namespace {

constexpr std::int32_t max_small_code = pxl_small_entries - 1;   // 127
constexpr std::int32_t max_long_code = pxl_max_entries - 1;      // 255
constexpr std::int32_t max_raster_size = 65535;   // width and height are 16-bit
constexpr std::int32_t min_offset = -32768;       // offsets are signed 16-bit
constexpr std::int32_t max_offset = 32767;

bool outside(std::int32_t v, std::int32_t low, std::int32_t high)
{
    return v < low || v > high;
}

} // namespace

const char* check_character(tessaro_run& run, int f)
{
    pk_char_header& h = run.header;
    h = start_char_header(f);
    run.packet = pxl_char_entry{};
    pk_byte_source source{run};

    read_char_header(source, h, pk_header_field::code);
    run.code = h.code;
    // pk_end is set before any check, so it holds the packet's end even when the character is
    // refused.
    run.pk_end = pk_position(run) + h.packet_length;
    const bool long_form = h.flag.form == pk_form::long_form;
    if (outside(h.code, 0, long_form ? max_long_code : max_small_code))
        return " out of range!";
    if (long_form) {
        // The long form's fields may be beyond 16 bits: each is checked as it is read.
        read_char_header(source, h, pk_header_field::w);
        if (outside(h.w, 0, max_raster_size))
            return " bad raster width!";
        read_char_header(source, h, pk_header_field::h);
        if (outside(h.h, 0, max_raster_size))
            return " bad raster height!";
        read_char_header(source, h, pk_header_field::hoff);
        if (outside(h.hoff, min_offset, max_offset))
            return " bad horizontal offset!";
        read_char_header(source, h, pk_header_field::voff);
        if (outside(h.voff, min_offset, max_offset))
            return " bad vertical offset!";
    } else {
        read_char_header(source, h);
    }
    pxl_char_entry& p = run.packet;
    p.tfm_width = h.tfm_width;
    // The long form's values were checked above to fit these 16-bit casts.
    p.width = static_cast<std::uint16_t>(h.w);
    p.height = static_cast<std::uint16_t>(h.h);
    p.x_offset = static_cast<std::int16_t>(h.hoff);
    p.y_offset = static_cast<std::int16_t>(h.voff);
    // A long-form code of 128..255 passed the range check above and is refused here only with a
    // small directory.
    if (run.small_directory && run.code > max_small_code)
        return " out of range!";
    if (pxl_words_per_row(h.w) > max_div_32)
        return " too wide (must increase max_div_32)!";
    // A raster_pointer other than 0 counts as an earlier packet with this code.
    if (run.directory[run.code].raster_pointer != 0)
        return " used second time!";
    return nullptr;
}
