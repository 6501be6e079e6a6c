/*
 * Checks one character packet's header against the TFM widths and against the first packet of the
 * same code, and reports each mismatch on the terminal. It returns the width slot and the first
 * packet's escapements for the CHARACTER list.
 */
#include "check_character.h"

#include <cstdlib>

#include "fixed_point.h"
#include "terminal.h"

char_metrics check_character(lumbrel_run& run, int code, const pk_char_header& header)
{
    tfm_values& tfm = run.tfm;
    int i = tfm.width_index[code];
    // Only a code's first packet stores dx and dy. Later packets are only compared, so the
    // returned dx and dy are always the first packet's.
    if (run.char_seen[code]) {
        if (header.dx != run.char_dx[code])
            report_bad_pk(run, "inconsistent dx");
        if (header.dy != run.char_dy[code])
            report_bad_pk(run, "inconsistent dy");
    } else {
        run.char_seen[code] = true;
        run.char_dx[code] = header.dx;
        run.char_dy[code] = header.dy;
        if (i == 0) {
            // The packet's own width takes a new slot; when all 256 are in use, slot 0
            // serves every such character in turn.
            run.tfm_missing = true;
            progress_break(run.progress);
            term_line("Bad TFM file: missing character");
            if (tfm.last_width < max_width_slots - 1) {
                i = ++tfm.last_width;
                tfm.width_index[code] = static_cast<std::uint8_t>(i);
            }
            tfm.tfm_width[i] = header.tfm_width;
            run.pix_width[i] = pix_width_of(header.tfm_width, run.width_to_pixels);
        }
    }
    if (tfm.tfm_width[i] != header.tfm_width)
        report_bad_pk(run, "wrong char width");

    char_metrics m;
    m.slot = i;
    m.dx = run.char_dx[code];
    m.dy = run.char_dy[code];
    // Both values are scaled, and one pixel is scaled_unity. A gap of exactly one pixel therefore
    // raises no warning.
    m.pixwd_differs = std::llabs(run.pix_width[i] - m.dx) > scaled_unity;
    if (m.pixwd_differs)
        report_warning(run, "dx differs from TFM width by more than one pixel");
    if (m.dx % scaled_unity != 0)
        report_warning(run, "non-integer dx");
    if (m.dy != 0)
        report_warning(run, "non-zero dy");
    return m;
}
