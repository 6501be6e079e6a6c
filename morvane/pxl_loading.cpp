#include "pxl_loading.h"

#include <limits>
#include <string>

#include "driver.h"
#include "fixed_point.h"
#include "program_stop.h"
#include "pxl_format.h"
#include "run_files.h"
#include "terminal.h"

namespace {

[[noreturn]] void bad_pxl(morvane_run& run)
{
    fatal_font_error(run, "PXL file is bad");
}

bool is_blank(char c) { return c == ' ' || c == '\t'; }

// Asks for the magnification until a reply holds something. Blank lines are passed
// over; the end of input before a number, or a reply that is no number, stops the run
// with exit code 106.
std::int32_t ask_magnification()
{
    term_line("Enter PXL magnification:");
    for (;;) {
        const std::string line = term_read_line();
        std::size_t k = 0;
        while (k < line.size() && is_blank(line[k]))
            ++k;
        if (k == line.size()) {
            if (term_input_ended())
                break;
            continue;
        }
        std::int32_t magnification = 0;
        if (!magnification_reply(line, magnification))
            break;
        return magnification;
    }
    term_line("Invalid numeric format");
    stop_program(exit_bad_number);
}

} // namespace

bool magnification_fits(std::int64_t magnification)
{
    const std::int64_t hppp = hppp_from_magnification(magnification);
    return hppp >= std::numeric_limits<std::int32_t>::min() && hppp <= std::numeric_limits<std::int32_t>::max();
}

bool magnification_reply(std::string_view line, std::int32_t& magnification)
{
    std::size_t k = 0;
    while (k < line.size() && is_blank(line[k]))
        ++k;
    bool negative = false;
    if (k < line.size() && (line[k] == '+' || line[k] == '-'))
        negative = line[k++] == '-';
    const std::size_t first_digit = k;
    std::int64_t value = 0;
    for (; k < line.size() && line[k] >= '0' && line[k] <= '9'; ++k) {
        value = 10 * value + (line[k] - '0');
        if (value > std::numeric_limits<std::int32_t>::max())
            return false;
    }
    if (k == first_digit || (k < line.size() && !is_blank(line[k])))
        return false;
    if (negative)
        value = -value;
    if (!magnification_fits(value))
        return false;
    magnification = static_cast<std::int32_t>(value);
    return true;
}

void open_pxl_file(morvane_run& run)
{
    open_input_file(run.names, run.pxl_file);
    if (at_end(run.pxl_file))
        bad_pxl(run);
    run.cell_memory[0] = get_word(run.pxl_file);
    if (run.cell_memory[0] != pxl_id)
        bad_pxl(run);
    run.free_cell = 1;
}

void load_pxl(morvane_run& run)
{
    std::int32_t* cells = run.cell_memory.get();
    std::int32_t words = run.free_cell;
    while (!at_end(run.pxl_file)) {
        cells[words++] = get_word(run.pxl_file);
        if (words > run.max_mem_size)
            fatal_font_error(run, "Morvane memory size exceeded on load of pixel file [max_mem_size=" +
                                      std::to_string(run.max_mem_size) + "]!");
    }
    while (words > 1 && cells[words - 1] == 0)
        --words;
    term_line(std::to_string(4 * std::int64_t{words}) + " bytes read from pixel file.");

    // Positions are whole cell indices, so a file of any length that fits the cells
    // is located right. One too short to hold a trailer behind its identification
    // word is bad.
    if (words < min_pxl_words)
        bad_pxl(run);
    run.free_cell = words;
    run.trailer_pos = words - pxl_trailer_words;
    if (cells[run.trailer_pos + 4] != pxl_id)
        bad_pxl(run);
    if (trailer_magnification(run) == 0)
        trailer_magnification(run) = ask_magnification();
    else if (!magnification_fits(trailer_magnification(run)))
        bad_pxl(run);

    // The directory lies between the directory pointer and the trailer: whole
    // entries, at most 256 of them, all inside the words loaded.
    const std::int64_t pointer = cells[run.trailer_pos + 3];
    const std::int64_t distance = run.trailer_pos - pointer;
    if (pointer < 0 || distance < 0 || distance > max_directory_words ||
        distance % pxl_entry_words != 0)
        bad_pxl(run);
    run.dir_pos = static_cast<std::int32_t>(pointer);
}
