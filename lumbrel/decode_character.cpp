#include "decode_character.h"

#include "check_character.h"
#include "driver.h"
#include "pk_char_header.h"
#include "terminal.h"
#include "write_character.h"

namespace {

// The header with the whole of it and one more byte in the window. A negative packet
// length, width or height (possible in the long form only) is a bad PK file.
pk_char_header read_header(lumbrel_run& run, int flag)
{
    pk_char_header header = start_char_header(flag);
    pk_need(run, pk_header_size(header.flag.form));
    window_source source{run.window};
    read_char_header(source, header);
    if (header.packet_length < 0 || header.w < 0 || header.h < 0)
        bad_pk_file(run);
    return header;
}

} // namespace

void decode_character(lumbrel_run& run, int flag)
{
    pk_window& w = run.window;
    chr_writer& chr = run.chr;

    chr_open(chr, "CHARACTER");
    const pk_char_header header = read_header(run, flag);
    // A long-form code beyond 0..255 is its low 8 bits and an extension.
    const int code = header.code & 255;
    const std::int32_t extension = header.code >> 8;
    progress_code(run, code, extension);
    chr_char_code(chr, code);
    chr_new_line(chr);
    if (extension != 0) {
        chr_open(chr, "EXT");
        chr_decimal(chr, extension);
        chr_close(chr);
    }

    write_char_metrics(run, check_character(run, code, header));

    // The whole raster and one more byte into the window.
    const std::int64_t raster_length = pk_raster_length(header);
    if (raster_length < 0)
        bad_pk_file(run);
    w.mark = w.position;
    pk_need(run, raster_length);
    const std::int32_t start = w.position;
    const std::int32_t end = start + static_cast<std::int32_t>(raster_length);

    const raster_end last = write_raster(run, header, start, end);
    if ((header.w > 0 && last.repeat_count != 0) || last.position < end) {
        report_bad_pk(run, "There's some extra junk at the end of this character,");
        term_line("but I'll proceed as if it weren't there.");
    }
    w.position = end;
    chr_close(chr);
}
