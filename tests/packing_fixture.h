// Shared by the packing tests: a PK output file in a fresh directory, and one
// character packed from its run counts the way Kestrine and Morvane do it.
#pragma once

#include <cstdint>
#include <cstddef>
#include <stdexcept>
#include <string>
#include <vector>

#include "pk_packing.h"
#include "raster_tables.h"
#include "record_file.h"
#include "run_program.h"

namespace packing_test {

inline const raster_tables& tables()
{
    static const raster_tables t = [] {
        raster_tables built;
        build_raster_tables(built);
        return built;
    }();
    return t;
}

// A PK file being written; take() gives the bytes written since the last take().
struct pk_sink {
    temp_dir dir;
    byte_file pk;

    pk_sink()
    {
        assign_file(pk, dir / "out.pk");
        if (!open_write(pk))
            throw std::runtime_error("cannot create " + pk.name);
    }
    std::string take()
    {
        close_file(pk);
        std::string bytes = read_file(pk.name);
        if (!open_write(pk))
            throw std::runtime_error("cannot create " + pk.name);
        return bytes;
    }
};

struct packet {
    std::string bytes;
    pk_raster_encoding encoding;
    pk_form form = pk_form::short_form;
    bool bitmap_ok = true;      // the bit-map writer met no second repeat count in a row
    bool length_ok = false;     // the packet ends where its header said
};

// Encoding, form, header and raster of one character, as both programs call the
// packing steps; turn_on is the colour of the first pixel.
inline packet pack_packet(pk_sink& sink, const pk_char_fields& fields,
                          const std::vector<std::int32_t>& counts, bool turn_on, pk_tie tie)
{
    packet p;
    p.encoding = choose_encoding(counts.data(), counts.size(), fields.w, fields.h, tie);
    p.form = choose_form(fields, p.encoding.raster_size);
    std::int64_t end = write_char_header(sink.pk, fields, p.form, p.encoding, turn_on);
    if (p.encoding.dyn_f < pk_bitmap_dyn_f)
        write_packed_counts(sink.pk, counts.data(), counts.size(), p.encoding.dyn_f);
    else
        p.bitmap_ok = write_bitmap_counts(sink.pk, tables(), counts.data(), counts.size(),
                                          fields.w, fields.h, turn_on);
    p.length_ok = file_position(sink.pk) == end;
    p.bytes = sink.take();
    return p;
}

inline packet pack_packet(const pk_char_fields& fields, const std::vector<std::int32_t>& counts,
                          bool turn_on, pk_tie tie)
{
    pk_sink sink;
    return pack_packet(sink, fields, counts, turn_on, tie);
}

inline bool one_colour(const std::string& row)
{
    return row.find_first_not_of(row[0]) == std::string::npos;
}

// The run counts of a raster of rows ('*' black), built here independently of the
// programs: runs joined across rows; a group of equal rows with a change of colour is
// written once, its repeat count right after the run that ends at the row's first
// change of colour (at its first pixel when the run before ended with the row above).
inline std::vector<std::int32_t> run_counts_of(const std::vector<std::string>& rows)
{
    std::vector<std::int32_t> counts;
    if (rows.empty() || rows[0].empty())
        return counts;
    char colour = rows[0][0];
    std::int32_t run = 0;
    for (std::size_t r = 0; r < rows.size();) {
        std::int32_t copies = 0;
        while (!one_colour(rows[r]) && r + copies + 1 < rows.size() && rows[r + copies + 1] == rows[r])
            ++copies;
        bool changed = false;
        for (char pixel : rows[r]) {
            if (pixel != colour) {
                counts.push_back(run);
                if (!changed && copies > 0)
                    counts.push_back(-copies);
                changed = true;
                colour = pixel;
                run = 0;
            }
            ++run;
        }
        r += copies + 1;
    }
    counts.push_back(run);
    return counts;
}

inline std::string bytes_of(const std::vector<int>& values)
{
    std::string s;
    for (int v : values)
        s.push_back(static_cast<char>(v));
    return s;
}

} // namespace packing_test
