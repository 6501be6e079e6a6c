#include "pack_character.h"

#include <cstdint>

#include "driver.h"
#include "kestrine.h"
#include "pk_packing.h"
#include "run_counts.h"

void pack_character(kestrine_run& run)
{
    raster_store& store = run.store;
    const character_state& ch = run.chars;
    byte_file& pk = run.pk_file;

    pk_char_fields fields;
    fields.code = static_cast<std::int32_t>(std::int64_t{ch.cur_ext} * 256 + ch.cur_code);
    fields.tfm_width = run.tfm.tfm_width[run.tfm.width_index[ch.cur_code]];
    fields.dx = ch.char_dx[ch.cur_code];
    fields.dy = ch.char_dy[ch.cur_code];

    pk_raster_encoding encoding;  // an empty raster: no raster data, written as a bit map
    bool turn_on = false;
    std::int32_t count = 0;
    // Within the limits of the store every size and offset is a 32-bit number; a run
    // longer than a run count holds is more than a PK file can take.
    if (!raster_empty(store) && !raster_bounds_fit(store))
        raster_overflow(run);
    if (!raster_empty(store)) {
        // The first run is black when the top row's first run starts at the left edge.
        turn_on = store.raster_cells[2] == store.min_x;
        pk_char_fields sizes;
        sizes.w = store.max_x - store.min_x;
        sizes.h = store.max_y - store.min_y;
        sizes.hoff = -(store.x_offset + store.min_x);
        sizes.voff = store.max_y - 1;
        pk_cost_tally tally;
        count = make_run_counts(store, turn_on, tally);
        if (count < 0) {
            raster_overflow(run);
            turn_on = false;
            count = 0;
        } else {
            fields.w = sizes.w;
            fields.h = sizes.h;
            fields.hoff = sizes.hoff;
            fields.voff = sizes.voff;
            encoding = choose_encoding(tally, fields.w, fields.h, pk_tie::packed_wins);
        }
    }

    const pk_form form = choose_form(fields, encoding.raster_size);
    const std::int64_t packet_end = write_char_header(pk, fields, form, encoding, turn_on);
    const std::int32_t* counts = store.raster_cells.get();
    if (encoding.dyn_f != pk_bitmap_dyn_f) {
        write_packed_counts(pk, counts, static_cast<std::size_t>(count), encoding.dyn_f);
    } else if (count > 0 &&
               !write_bitmap_counts(pk, run.tables, counts, static_cast<std::size_t>(count),
                                    fields.w, fields.h, turn_on)) {
        cant_happen(run, "repeat count");
    }
    if (file_position(pk) != packet_end)
        cant_happen(run, "packet length");
}
