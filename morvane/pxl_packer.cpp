#include "pxl_packer.h"

#include <algorithm>
#include <bit>
#include <string>

#include "fixed_point.h"
#include "pk_format.h"
#include "pk_packing.h"
#include "terminal.h"
#include "tfm_checks.h"

namespace {

// The escapements a PK file holds: readers take dx as a signed 32-bit scaled number,
// dx x 65536, whatever the form (an extended form's dm of 32768 or more would come
// out negative).
constexpr std::int64_t min_dx = -32768;
constexpr std::int64_t max_dx = 32767;

// Cells kept free behind a run count just appended: a repeat count and the two 0
// entries that end the list.
constexpr std::int64_t list_reserve = 3;

[[noreturn]] void out_of_memory(morvane_run& run, const char* while_doing)
{
    fatal_font_error(run, std::string("Out of memory while ") + while_doing + " [max_mem_size=" +
                              std::to_string(run.max_mem_size) + "]!");
}

// Rows are a few words long: a plain loop beats a call per comparison.
bool rows_equal(const std::int32_t* a, const std::int32_t* b, std::int32_t words)
{
    for (std::int32_t i = 0; i < words; ++i)
        if (a[i] != b[i])
            return false;
    return true;
}

// The run-count list being built behind the work areas.
struct count_list {
    morvane_run& run;
    std::int32_t next;            // the next free cell
    std::int64_t run_length = 0;  // the run under way
    bool black = false;           // its colour
    std::int32_t pending_repeat = 0;

    void append(std::int32_t value) { run.cell_memory[next++] = value; }

    // A pixel of the other colour ends the run under way.
    void change_colour()
    {
        // A run is never longer than the raster, which lies inside the cells.
        append(static_cast<std::int32_t>(run_length));
        if (next + list_reserve > run.max_mem_size)
            out_of_memory(run, "saving character counts");
        run_length = 0;
        black = !black;
        if (pending_repeat != 0) {
            append(-pending_repeat);
            pending_repeat = 0;
        }
    }

    // The first bits pixels of a raster word, the leftmost in the top bit.
    void take_word(std::uint32_t word, int bits)
    {
        while (bits > 0) {
            const int same = black ? std::countl_one(word) : std::countl_zero(word);
            if (same >= bits) {
                run_length += bits;
                return;
            }
            run_length += same;
            word <<= same;
            bits -= same;
            change_colour();
        }
    }
};

} // namespace

pxl_run_counts build_run_counts(morvane_run& run, const pxl_char_entry& entry)
{
    std::int32_t* cells = run.cell_memory.get();
    const std::int32_t w = entry.width;
    const std::int32_t h = entry.height;
    const std::int32_t r = pxl_words_per_row(w);

    const std::int64_t list_start = std::int64_t{run.free_cell} + 2 * r + h + 1;
    if (list_start > run.max_mem_size)
        out_of_memory(run, "building repeat counts");
    std::int32_t* zero_row = cells + run.free_cell;
    std::int32_t* ones_row = zero_row + r;
    std::int32_t* row_repeat = ones_row + r;
    std::fill(zero_row, zero_row + r, 0);
    std::fill(ones_row, ones_row + r, -1);
    if (w % pxl_bits_per_word != 0)
        ones_row[r - 1] = static_cast<std::int32_t>(~(~std::uint32_t{0} >> (w % pxl_bits_per_word)));

    // Row classes: a row that is neither all white nor all black and equals the next
    // row, padding bits included, is marked 1.
    const std::int32_t* raster = cells + entry.raster_pointer;
    for (std::int32_t k = 0; k < h; ++k) {
        const std::int32_t* row = raster + std::int64_t{k} * r;
        row_repeat[k] = k < h - 1 && !rows_equal(row, zero_row, r) && !rows_equal(row, ones_row, r) &&
                        rows_equal(row, row + r, r);
    }
    // Row groups: the first row of each group of equal rows holds the number of rows
    // that repeat it.
    for (std::int32_t k = 0; k < h;) {
        std::int32_t s = k;
        while (row_repeat[s] == 1)
            ++s;
        row_repeat[k] = s - k;
        k = s + 1;
    }
    row_repeat[h] = 0;

    // The runs, row by row; a repeated group is read once, its count carried by the
    // first run that starts at a change of colour in it.
    count_list list{run, static_cast<std::int32_t>(list_start)};
    const int last_bits = w % pxl_bits_per_word == 0 ? pxl_bits_per_word : w % pxl_bits_per_word;
    for (std::int32_t k = 0; k < h; k += 1 + row_repeat[k]) {
        if (row_repeat[k] > 0)
            list.pending_repeat = row_repeat[k];
        const std::int32_t* row = raster + std::int64_t{k} * r;
        for (std::int32_t j = 0; j < r; ++j)
            list.take_word(static_cast<std::uint32_t>(row[j]), j == r - 1 ? last_bits : pxl_bits_per_word);
    }
    // The end of the raster ends the last run.
    list.change_colour();
    const std::int32_t end = list.next;
    list.append(0);
    list.append(0);

    pxl_run_counts counts;
    counts.turn_on = cells[list_start] == 0;
    counts.start = static_cast<std::int32_t>(list_start) + (counts.turn_on ? 1 : 0);
    counts.count = end - counts.start;
    return counts;
}

void pack_pxl_character(morvane_run& run)
{
    progress_entry(run.progress, progress_style::closed_entries);
    term_char('[');
    term_write(std::to_string(run.char_code));
    ++run.chars_done;

    if (!character_exists(run))
        fatal_font_error(run, "Bad PXL file: character " + std::to_string(run.char_code) + " doesn't exist");
    const pxl_char_entry entry = pxl_unpack_entry(run.cell_memory.get() + run.dir_pos);
    // Nothing outside the PXL words is read: a raster that does not lie inside them
    // makes the file bad.
    const std::int32_t w = entry.width;
    const std::int32_t h = entry.height;
    const bool has_pixels = w > 0 && h > 0;
    if (has_pixels && (entry.raster_pointer < 0 ||
                       std::int64_t{entry.raster_pointer} + std::int64_t{h} * pxl_words_per_row(w) >
                           run.free_cell))
        fatal_font_error(run, "PXL file is bad");
    reconcile_width(run);
    const std::int32_t tfm_width = run.cell_memory[run.dir_pos + 3];
    const std::int64_t dx = round_real(tfm_width * run.pixel_factor);
    if (dx < min_dx || dx > max_dx)
        fatal_font_error(run, "Escapement of character " + std::to_string(run.char_code) +
                                  " too large: " + std::to_string(dx) + " pixels");

    // A character without pixels is an empty bit map.
    pxl_run_counts counts;
    if (has_pixels)
        counts = build_run_counts(run, entry);
    const std::int32_t* list = run.cell_memory.get() + counts.start;
    const std::size_t n = static_cast<std::size_t>(counts.count);
    const pk_raster_encoding encoding = choose_encoding(list, n, w, h, pk_tie::bit_map_wins);
    // A bit map never carries the black-first bit; its bits still start black when the
    // first pixel is.
    const bool turn_on = counts.turn_on && encoding.dyn_f != pk_bitmap_dyn_f;

    pk_char_fields fields;
    fields.code = run.char_code;
    fields.tfm_width = tfm_width;
    fields.dx = dx * scaled_unity;
    fields.dy = 0;
    fields.w = w;
    fields.h = h;
    fields.hoff = entry.x_offset;
    fields.voff = entry.y_offset;
    const pk_form form = choose_form(fields, encoding.raster_size);
    const std::int64_t packet_end = write_char_header(run.pk_file, fields, form, encoding, turn_on);
    // The list has at most one repeat count a row, so the bit map is always whole; the
    // length check below would catch it if it were not.
    if (encoding.dyn_f == pk_bitmap_dyn_f)
        (void)write_bitmap_counts(run.pk_file, run.tables, list, n, w, h, counts.turn_on);
    else
        write_packed_counts(run.pk_file, list, n, encoding.dyn_f);
    if (file_position(run.pk_file) != packet_end)
        fatal_font_error(run, "Bad predicted character length: character " + std::to_string(run.char_code));
    term_write("] ");
}
