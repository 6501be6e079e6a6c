#include "pxl_writer.h"

#include <cmath>
#include <string>

#include "pk_input.h"
#include "pk_raster.h"
#include "terminal.h"

namespace {

// A row of a packed raster is complete: it goes out once, and once more for every
// repeat the PK file asked for. A repeat reaching below the raster is refused before
// anything of the row is written, so no character gets more rows than its height.
void send_row(tessaro_run& run, std::int32_t row_words, std::int32_t& rows_left)
{
    const std::int64_t copies = std::int64_t{run.repeat_count} + 1;
    if (copies > rows_left)
        bad_pk(run, "More bits than required");
    for (std::int64_t k = 0; k < copies; ++k)
        for (std::int32_t i = 0; i < row_words; ++i)
            put_word(run.pxl_file, static_cast<std::int32_t>(run.row_buffer[i]));
    rows_left -= static_cast<std::int32_t>(copies);
    run.repeat_count = 0;
}

} // namespace

void build_bit_tables(tessaro_run& run)
{
    for (int k = 0; k < 32; ++k)
        run.powers[k] = std::uint32_t{1} << k;
    run.masks[0] = 0;
    for (int k = 1; k <= 32; ++k)
        run.masks[k] = run.masks[k - 1] | run.powers[k - 1];
}

std::int32_t magnification_from_hppp(std::int32_t hppp)
{
    // 72.27 points to the inch; std::round takes halves away from zero.
    return static_cast<std::int32_t>(std::round(double(hppp) * 72.27 * 5.0 / 65536.0));
}

void start_pxl(tessaro_run& run)
{
    put_word(run.pxl_file, pxl_id);
}

void write_bitmap_rows(tessaro_run& run)
{
    const std::int32_t w = run.packet.width;
    const std::int32_t h = run.packet.height;
    for (std::int32_t row = 0; row < h; ++row) {
        std::uint32_t word = 0;
        int b = 31;
        for (std::int32_t col = 0; col < w; ++col) {
            if (next_bit(run) != 0)
                word |= run.powers[b];
            if (--b < 0) {
                put_word(run.pxl_file, static_cast<std::int32_t>(word));
                word = 0;
                b = 31;
            }
        }
        if (b < 31)
            put_word(run.pxl_file, static_cast<std::int32_t>(word));
    }
}

void write_run_rows(tessaro_run& run)
{
    const std::int32_t w = run.packet.width;
    const std::int32_t h = run.packet.height;
    // A raster without pixels takes no run count; whatever its packet holds beyond
    // the header is left to the packet-length check.
    if (w == 0 || h == 0)
        return;
    const std::int32_t row_words = pxl_words_per_row(w);
    const std::uint32_t* masks = run.masks.data();
    std::int32_t rows_left = h;
    std::int32_t columns_left = w;
    std::int32_t free = 32;      // bits of word not yet filled; the next is bit free - 1
    std::uint32_t word = 0;
    std::int32_t index = 0;      // word's place in row_buffer
    bool black = run.turn_on;
    while (rows_left > 0) {
        std::int32_t count = packed_number(run);
        while (count > 0) {
            if (rows_left == 0)  // the run goes on below the last row
                bad_pk(run, "More bits than required");
            if (free > count && columns_left > count) {
                // The run ends inside this word and this row.
                if (black)
                    word += masks[free] - masks[free - count];
                columns_left -= count;
                free -= count;
                count = 0;
            } else if (columns_left <= count && columns_left <= free) {
                // The row ends inside this word.
                if (black)
                    word += masks[free] - masks[free - columns_left];
                run.row_buffer[index] = word;
                send_row(run, row_words, rows_left);
                index = 0;
                word = 0;
                free = 32;
                count -= columns_left;
                columns_left = w;
            } else {
                // The run fills the rest of this word and the row goes on.
                if (black)
                    word += masks[free];
                run.row_buffer[index++] = word;
                word = 0;
                count -= free;
                columns_left -= free;
                free = 32;
            }
        }
        black = !black;
    }
    if (rows_left != 0 || columns_left != w)
        bad_pk(run, "More bits than required");
}

void finish_pxl(tessaro_run& run)
{
    const std::int32_t dir = static_cast<std::int32_t>(file_position(run.pxl_file));
    for (std::int32_t c = 0; c <= run.max_code; ++c) {
        std::int32_t words[pxl_entry_words] = {0, 0, 0, 0};
        if (run.directory[c].raster_pointer != 0)
            pxl_pack_entry(run.directory[c], words);
        for (std::int32_t word : words)
            put_word(run.pxl_file, word);
    }
    put_word(run.pxl_file, run.checksum);
    put_word(run.pxl_file, run.magnification);
    put_word(run.pxl_file, run.design_size);
    put_word(run.pxl_file, dir);
    put_word(run.pxl_file, pxl_id);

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
