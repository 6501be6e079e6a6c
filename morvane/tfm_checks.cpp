#include "tfm_checks.h"

#include <string>

#include "terminal.h"

namespace {

[[noreturn]] void bad_tfm(morvane_run& run)
{
    fatal_font_error(run, "TFM file is bad");
}

// The TFM value replaces the PXL value; a PXL value of 0 is replaced silently.
void reconcile(const char* what, std::int32_t& pxl_value, std::int32_t tfm_value)
{
    if (pxl_value == tfm_value)
        return;
    if (pxl_value != 0)
        term_line(std::string(what) + " changed from " + std::to_string(pxl_value) + " to " +
                  std::to_string(tfm_value));
    pxl_value = tfm_value;
}

} // namespace

void check_tfm(morvane_run& run)
{
    tfm_values& tfm = run.tfm;
    const tfm_status status = read_tfm_metrics(run.tfm_file, tfm, tfm_mode::morvane);
    if (status == tfm_status::bad_sizes)
        bad_tfm(run);
    // The checksum is compared as soon as it is read, the design size once it has
    // passed its check.
    if (tfm.header_length >= 1)
        reconcile("Checksum", trailer_checksum(run), tfm.tfm_checksum);
    if (status == tfm_status::bad_header)
        bad_tfm(run);
    if (tfm.header_length >= 2)
        reconcile("Design size", trailer_design_size(run), tfm.tfm_design_size);
    if (status != tfm_status::good)
        bad_tfm(run);
}

bool character_exists(const morvane_run& run)
{
    const std::int32_t c = run.char_code;
    return c >= run.tfm.first_code && c <= run.tfm.last_code && run.tfm.width_index[c] != 0;
}

void reconcile_width(morvane_run& run)
{
    std::int32_t& width = run.cell_memory[run.dir_pos + 3];
    const std::int32_t t = run.tfm.tfm_width[run.tfm.width_index[run.char_code]];
    if (width == t)
        return;
    if (width != 0)
        term_line("Width for char " + std::to_string(run.char_code) + " changed from " +
                  std::to_string(width) + " to " + std::to_string(t));
    width = t;
}
