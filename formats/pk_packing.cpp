#include "pk_packing.h"

#include <algorithm>
#include <array>
#include <bit>
#include <limits>

#include "pk_output.h"

namespace {

// The largest raster that each short form's packet length can announce: pl is at most
// 1023 in the short form (2 bits of the flag byte and 1 byte) and 196607 in the
// extended short form (the flag's form values 4..6 and 2 bytes).
constexpr std::int64_t short_max_raster = 1023 - pk_short_header;             // 1015
constexpr std::int64_t extended_max_raster = 0x2FFFF - pk_extended_header;    // 196594

constexpr std::int64_t max_tfm_3_bytes = (1 << 24) - 1;
constexpr std::int64_t scaled_pixel = 1 << 16;

// The largest run count that takes two nybbles with this dyn_f.
constexpr std::int64_t two_nybble_limit(int dyn_f)
{
    return 208 - 15 * std::int64_t{dyn_f};
}

// The bytes of a bit map of w by h pixels (both positive): (h * w + 7) div 8, or the
// largest 64-bit value when the product does not fit.
std::int64_t bitmap_size(std::int64_t w, std::int64_t h)
{
    constexpr std::int64_t most = std::numeric_limits<std::int64_t>::max();
    if (h > (most - 7) / w)
        return most;
    return (h * w + 7) / 8;
}

bool within(std::int64_t v, std::int64_t low, std::int64_t high)
{
    return v >= low && v <= high;
}

// a + b in 64 bits, wrapping rather than overflowing, so that the packet length and
// end stay defined whatever raster size a caller hands over.
std::int64_t wrapping_sum(std::int64_t a, std::int64_t b)
{
    return static_cast<std::int64_t>(static_cast<std::uint64_t>(a) + static_cast<std::uint64_t>(b));
}

// The counts below 209 take two nybbles with dyn_f 0, and the cost changes once as
// dyn_f grows: a count j below 14 takes one nybble from dyn_f j on, a count from 14
// on becomes a three-nybble large number from dyn_f (223 - j) div 15 on.
constexpr std::int64_t two_nybble_counts = 209;

struct count_steps {
    std::uint8_t slot[two_nybble_counts];  // the dyn_f at which the cost changes
    std::int8_t change[two_nybble_counts];  // by this many nybbles
};

constexpr count_steps small_count_step = [] {
    count_steps steps{};
    for (int j = 0; j < two_nybble_counts; ++j) {
        if (j < 14) {
            steps.slot[j] = static_cast<std::uint8_t>(j);
            steps.change[j] = -1;
        } else {
            steps.slot[j] = static_cast<std::uint8_t>((223 - j) / 15);
            steps.change[j] = 1;
        }
    }
    return steps;
}();

// The cost of a run count j >= 0 with dyn_f 0, and the change of cost at the one
// dyn_f from 1 to 13 at which it changes (slot 0: none there). A count j below 14
// takes one nybble instead of two from dyn_f j on; a two-nybble count becomes a
// three-nybble large number once the two-nybble range (up to 208 - 15 dyn_f) ends
// below it; a large number gains a hexadecimal digit, two nybbles, when
// j - 193 + 15 dyn_f reaches the next power of 16, which happens at most once up to
// dyn_f 13.
struct count_cost {
    std::int64_t base;
    int slot;
    int change;
};

constexpr count_cost cost_of_count(std::int64_t j)
{
    if (j < two_nybble_counts)
        return {2, small_count_step.slot[j], small_count_step.change[j]};
    count_cost cost{1, 0, 2};
    std::int64_t k = j - 193;
    do {
        k /= 16;
        cost.base += 2;
    } while (k >= 16);
    k = 16;
    while (k * 16 < j + 3)
        k *= 16;
    const std::int64_t t = (207 - j + k) / 15;
    if (t >= 1 && t <= 13)
        cost.slot = static_cast<int>(t);
    return cost;
}

// The classes of the usual counts: class 14 c + s holds the counts of kind c whose
// cost changes at dyn_f s. A kind is a cost with dyn_f 0 and a change: two nybbles
// that become one, two that become three, and large numbers of two and of three
// digits that gain a digit.
constexpr int class_kinds = pk_count_classes / 14;
constexpr std::int64_t kind_base[class_kinds] = {2, 2, 3, 5};
constexpr std::int64_t kind_change[class_kinds] = {-1, 1, 2, 2};

constexpr std::array<std::uint8_t, pk_classed_counts> count_classes()
{
    std::array<std::uint8_t, pk_classed_counts> classes{};
    for (std::int32_t j = 0; j < pk_classed_counts; ++j) {
        const count_cost cost = cost_of_count(j);
        int kind = 0;
        while (kind < class_kinds &&
               (kind_base[kind] != cost.base || kind_change[kind] != cost.change))
            ++kind;
        if (kind == class_kinds)
            throw "a usual count of no kind";  // stops the build
        classes[static_cast<std::size_t>(j)] = static_cast<std::uint8_t>(14 * kind + cost.slot);
    }
    return classes;
}

} // namespace

constinit const std::array<std::uint8_t, pk_classed_counts> pk_count_class = count_classes();

// A repeat count costs a nybble more than its value as a count; a repeat count of 1
// is one nybble in all.
void tally_other_entry(pk_cost_tally& tally, std::int32_t entry)
{
    std::int64_t j = entry;
    if (j < 0) {
        ++tally.base;
        if (j == -1)
            return;
        j = -j;
    }
    const count_cost cost = cost_of_count(j);
    tally.base += cost.base;
    if (cost.slot != 0)
        tally.adjust[cost.slot] += cost.change;
}

// The cost of the list in nybbles for every dyn_f: base with dyn_f 0, and then adjust[f]
// from dyn_f f - 1 to f (adjust[0] takes what changes at no dyn_f from 1 to 13).
pk_raster_encoding choose_encoding(const pk_cost_tally& tally, std::int64_t w, std::int64_t h,
                                   pk_tie tie)
{
    pk_raster_encoding result;
    if (w <= 0 || h <= 0)
        return result;  // no pixels: an empty bit map

    // Slot by slot, the classes of the four kinds at once.
    std::int64_t base = tally.base;
    std::int64_t adjust[14];
    for (int f = 0; f < 14; ++f) {
        std::int64_t change = tally.adjust[f];
        for (int kind = 0; kind < class_kinds; ++kind) {
            const std::int64_t counts = tally.in_class[14 * kind + f];
            base += counts * kind_base[kind];
            change += counts * kind_change[kind];
        }
        adjust[f] = change;
    }

    std::int64_t best = base;
    std::int64_t cost = base;
    int dyn_f = 0;
    for (int f = 1; f <= 13; ++f) {
        cost += adjust[f];
        if (cost <= best) {
            best = cost;
            dyn_f = f;
        }
    }
    std::int64_t packed = (best + 1) / 2;
    std::int64_t bitmap = bitmap_size(w, h);
    bool use_bitmap = tie == pk_tie::packed_wins ? bitmap < packed : bitmap <= packed;
    if (use_bitmap) {
        result.raster_size = bitmap;
    } else {
        result.dyn_f = dyn_f;
        result.raster_size = packed;
    }
    return result;
}

pk_raster_encoding choose_encoding(const std::int32_t* counts, std::size_t n, std::int64_t w,
                                   std::int64_t h, pk_tie tie)
{
    pk_cost_tally tally;
    for (std::size_t i = 0; i < n; ++i)
        tally_entry(tally, counts[i]);
    return choose_encoding(tally, w, h, tie);
}

pk_form choose_form(const pk_char_fields& f, std::int64_t raster_size)
{
    bool extended = within(f.code, 0, 255) && within(f.tfm_width, 0, max_tfm_3_bytes) &&
                    f.dx >= 0 && f.dx % scaled_pixel == 0 && f.dx / scaled_pixel <= 65535 &&
                    f.dy == 0 && within(f.w, 0, 65535) && within(f.h, 0, 65535) &&
                    within(f.hoff, -32768, 32767) && within(f.voff, -32768, 32767) &&
                    within(raster_size, 0, extended_max_raster);
    if (!extended)
        return pk_form::long_form;
    bool short_form = f.dx / scaled_pixel <= 255 && f.w <= 255 && f.h <= 255 &&
                      within(f.hoff, -128, 127) && within(f.voff, -128, 127) &&
                      raster_size <= short_max_raster;
    return short_form ? pk_form::short_form : pk_form::extended_short;
}

// The flag byte: dyn_f in the high nybble, then the black-first bit (a bit map never
// carries it), then the form bits and, in the short forms, the high bits of the
// packet length.
std::int64_t write_char_header(byte_file& pk, const pk_char_fields& f, pk_form form,
                               const pk_raster_encoding& encoding, bool turn_on)
{
    int flag = 16 * encoding.dyn_f;
    if (turn_on && encoding.dyn_f < pk_bitmap_dyn_f)
        flag += 8;
    std::int64_t end = 0;
    switch (form) {
    case pk_form::short_form: {
        std::int64_t pl = wrapping_sum(encoding.raster_size, pk_short_header);
        pk_out1(pk, flag + pl / 256);
        pk_out1(pk, pl % 256);
        pk_out1(pk, f.code);
        end = wrapping_sum(file_position(pk), pl);
        pk_out3(pk, f.tfm_width);
        pk_out1(pk, f.dx / scaled_pixel);
        pk_out1(pk, f.w);
        pk_out1(pk, f.h);
        pk_out1(pk, f.hoff);
        pk_out1(pk, f.voff);
        break;
    }
    case pk_form::extended_short: {
        std::int64_t pl = wrapping_sum(encoding.raster_size, pk_extended_header);
        pk_out1(pk, flag + 4 + pl / 65536);
        pk_out2(pk, pl % 65536);
        pk_out1(pk, f.code);
        end = wrapping_sum(file_position(pk), pl);
        pk_out3(pk, f.tfm_width);
        pk_out2(pk, f.dx / scaled_pixel);
        pk_out2(pk, f.w);
        pk_out2(pk, f.h);
        pk_out2(pk, f.hoff);
        pk_out2(pk, f.voff);
        break;
    }
    case pk_form::long_form: {
        std::int64_t pl = wrapping_sum(encoding.raster_size, pk_long_header);
        pk_out1(pk, flag + 7);
        pk_out4(pk, pl);
        pk_out4(pk, f.code);
        end = wrapping_sum(file_position(pk), pl);
        pk_out4(pk, f.tfm_width);
        pk_out4(pk, f.dx);
        pk_out4(pk, f.dy);
        pk_out4(pk, f.w);
        pk_out4(pk, f.h);
        pk_out4(pk, f.hoff);
        pk_out4(pk, f.voff);
        break;
    }
    }
    return end;
}

namespace {

// Nybbles into bytes, high half first. They are gathered in one word, sixteen at a
// time, and each full word goes into the file as eight bytes; at the end the nybbles
// left are written as bytes, a last high half alone with a low half of 0. The file's
// buffer and index are kept here while the words go in, so that they can stay in
// registers, and put_back returns the index to the file.
struct nybble_writer {
    byte_file& pk;
    std::uint8_t* buffer;    // the file's buffer
    std::size_t index;       // the next byte in it
    std::uint64_t held = 0;  // the nybbles not yet written, the last in the lowest bits
                             // (the bits above them are left over and shifted out unread)
    int bits = 0;            // how many bits they take (0 to 60, four a nybble)

    explicit nybble_writer(byte_file& f) : pk(f), buffer(f.buffer.get()), index(f.index) {}
    void put_back() { pk.index = index; }
};

// A full word, the most significant byte first, as put_eight_bytes writes it: where
// the buffer fills on the way, byte by byte, so that it goes out at the same point.
inline void put_word_of_nybbles(nybble_writer& out, std::uint64_t w)
{
    if (out.index + 8 > byte_file::records_per_buffer) {
        out.put_back();
        put_eight_bytes_one_by_one(out.pk, w);
        out.index = out.pk.index;
        return;
    }
    store_eight_bytes(out.buffer + out.index, w);
    out.index += 8;
}

// The nybbles of v in its lowest bits (4 to 60 of them, a multiple of 4), the most
// significant first. When they fill the word up, the first of them complete it and it
// is written, the others begin the next.
inline void put_nybble_bits(nybble_writer& out, std::uint64_t v, int bits)
{
    if (out.bits + bits < 64) {
        out.held = (out.held << bits) | v;
        out.bits += bits;
        return;
    }
    const int room = 64 - out.bits;  // 4 to 60, as bits is at most 60
    out.bits = bits - room;
    put_word_of_nybbles(out, (out.held << room) | (v >> out.bits));
    out.held = v;
}

// How the counts are packed with one dyn_f.
struct packed_number_form {
    std::int64_t dyn_f;
    std::int64_t two_nybble_limit;   // the largest count that takes two nybbles
    std::int64_t two_nybble_offset;  // added to such a count gives its two nybbles
};

constexpr packed_number_form form_of(int dyn_f)
{
    return {dyn_f, two_nybble_limit(dyn_f), 15 * (std::int64_t{dyn_f} + 1)};
}

// A count j >= 0 as a packed number: its nybbles and how many bits they take.
struct packed_nybbles {
    std::uint64_t value;
    int bits;
};

// A count of at most two nybbles is one nybble up to dyn_f, else v = j - dyn_f - 1 as
// the nybbles v div 16 + dyn_f + 1 and v mod 16, which make the byte v + 16 (dyn_f + 1).
// A count above the two-nybble range is a large number: v has d >= 2 hexadecimal
// digits; d - 1 zeros, then the digits, the most significant first. A count fits in
// 32 bits, so d is at most 8.
constexpr packed_nybbles packed_number(std::int64_t j, const packed_number_form& form)
{
    if (j <= form.dyn_f)
        return {static_cast<std::uint64_t>(j), 4};
    if (j <= form.two_nybble_limit)
        return {static_cast<std::uint64_t>(j + form.two_nybble_offset), 8};
    const std::uint64_t v = static_cast<std::uint64_t>(j - form.two_nybble_limit + 15);
    if (v < 0x100)
        return {v, 12};
    if (v < 0x1000)
        return {v, 20};
    const int digits = (std::bit_width(v) + 3) / 4;
    return {v, 4 * (2 * digits - 1)};
}

// The packed numbers of the counts below packed_table_counts for every dyn_f from 0
// to 13: their nybbles and how many bits these take (at most 20 below 1024), so that
// a count is written with two lookups, and two such counts together (at most 40 bits)
// with one step of the nybble writer.
constexpr std::int32_t packed_table_counts = 1024;  // a power of 2

struct packed_count_table {
    std::uint16_t value[14][packed_table_counts];
    std::uint8_t bits[14][packed_table_counts];
};

constexpr packed_count_table packed_counts_of()
{
    packed_count_table table{};
    for (int f = 0; f < 14; ++f) {
        for (std::int32_t j = 0; j < packed_table_counts; ++j) {
            const packed_nybbles p = packed_number(j, form_of(f));
            if (p.bits > 20)
                throw "a tabled count of more than five nybbles";  // stops the build
            table.value[f][j] = static_cast<std::uint16_t>(p.value);
            table.bits[f][j] = static_cast<std::uint8_t>(p.bits);
        }
    }
    return table;
}

constinit const packed_count_table packed_counts = packed_counts_of();

// A count (or the value of a repeat count) as a packed number.
inline void put_packed_number(nybble_writer& out, std::int64_t j, const packed_number_form& form)
{
    const packed_nybbles p = packed_number(j, form);
    put_nybble_bits(out, p.value, p.bits);
}

// Any entry of the list: a count, or a repeat count (its value after a nybble 14, or
// the nybble 15 alone for 1).
inline void put_entry(nybble_writer& out, std::int64_t e, const packed_number_form& form)
{
    if (e >= 0) {
        put_packed_number(out, e, form);
    } else if (e == -1) {
        put_nybble_bits(out, 15, 4);
    } else {
        put_nybble_bits(out, 14, 4);
        put_packed_number(out, -e, form);
    }
}

} // namespace

// Four entries at a time, in two pairs; a pair of tabled counts goes in one step, and
// when all four are such counts the test takes them at once. The nybbles are the same
// however the entries are grouped.
void write_packed_counts(byte_file& pk, const std::int32_t* counts, std::size_t n, int dyn_f)
{
    const packed_number_form form = form_of(dyn_f);
    const std::uint16_t* values = packed_counts.value[dyn_f];
    const std::uint8_t* bits = packed_counts.bits[dyn_f];
    nybble_writer out(pk);
    // Unsigned, the tests take entries at once: a repeat count sets the sign bit.
    constexpr auto tabled = static_cast<std::uint32_t>(packed_table_counts);
    // Two tabled counts as one group of nybbles (at most 40 bits).
    const auto put_tabled_pair = [&](std::int32_t first, std::int32_t second) {
        const int second_bits = bits[second];
        put_nybble_bits(out, std::uint64_t{values[first]} << second_bits | values[second],
                        bits[first] + second_bits);
    };
    // Any entry, a tabled count by the table.
    const auto put_one = [&](std::int32_t e) {
        if (static_cast<std::uint32_t>(e) < tabled)
            put_nybble_bits(out, values[e], bits[e]);
        else
            put_entry(out, e, form);
    };
    // Two entries, in one step when both are tabled counts.
    const auto put_pair = [&](std::int32_t first, std::int32_t second) {
        if (static_cast<std::uint32_t>(first | second) < tabled) {
            put_tabled_pair(first, second);
        } else {
            put_one(first);
            put_one(second);
        }
    };
    const std::int32_t* next = counts;
    const std::int32_t* const end = counts + n;
    for (std::size_t groups = n / 4; groups > 0; --groups) {
        const std::int32_t e0 = next[0];
        const std::int32_t e1 = next[1];
        const std::int32_t e2 = next[2];
        const std::int32_t e3 = next[3];
        next += 4;
        if (static_cast<std::uint32_t>(e0 | e1 | e2 | e3) < tabled) {
            put_tabled_pair(e0, e1);
            put_tabled_pair(e2, e3);
        } else {
            put_pair(e0, e1);
            put_pair(e2, e3);
        }
    }
    if (end - next >= 2) {
        put_pair(next[0], next[1]);
        next += 2;
    }
    if (next != end)
        put_entry(out, *next, form);
    out.put_back();
    // The nybbles left, padded to a whole byte.
    const int nybbles = out.bits / 4;
    const int bytes = (nybbles + 1) / 2;
    const std::uint64_t padded = out.held << (4 * (nybbles % 2));
    for (int k = bytes - 1; k >= 0; --k)
        put_byte(pk, static_cast<std::uint8_t>(padded >> (8 * k)));
}

// The rows are made from the runs one after the other. A repeat count met in a row
// makes that row come out again as often as it says: each copy starts again from the
// state saved at the row's start, and passes its own repeat count again without
// taking it. Counts that end before the raster does leave the rest white.
bool write_bitmap_counts(byte_file& pk, const raster_tables& tables, const std::int32_t* counts,
                         std::size_t n, std::int64_t w, std::int64_t h, bool first_black)
{
    if (w <= 0 || h <= 0)
        return true;
    constexpr std::int64_t endless = std::numeric_limits<std::int64_t>::max();
    bool black = !first_black;  // switched as each run count is taken
    std::size_t next = 0;       // the next entry to take
    std::int64_t run_left = 0;  // pixels left in the current run
    std::int64_t repeat = 0;    // < 0: this row's repeat count; > 0: copies still to come
    int free_bits = 8;          // of the byte being filled
    unsigned byte = 0;

    bool row_black = black;
    std::size_t row_next = next;
    std::int64_t row_run_left = run_left;
    for (std::int64_t row = 0; row < h; ++row) {
        if (repeat == 0) {
            row_black = black;
            row_next = next;
            row_run_left = run_left;
        } else {
            black = row_black;
            next = row_next;
            run_left = row_run_left;
        }
        std::int64_t pixels_left = w;
        while (pixels_left > 0) {
            if (free_bits == 0) {
                put_byte(pk, static_cast<std::uint8_t>(byte));
                byte = 0;
                free_bits = 8;
            }
            while (run_left == 0) {
                if (next == n) {
                    black = false;
                    run_left = endless;
                    break;
                }
                std::int64_t e = counts[next++];
                if (e >= 0) {
                    run_left = e;
                    black = !black;
                } else if (repeat == 0) {
                    repeat = e;
                } else if (repeat < 0) {
                    return false;  // a second repeat count in one row
                }
            }
            int take = static_cast<int>(std::min({std::int64_t{free_bits}, run_left, pixels_left}));
            if (black)
                byte |= tables.bit_mask[free_bits][take];
            free_bits -= take;
            run_left -= take;
            pixels_left -= take;
        }
        if (repeat > 0)
            --repeat;
        else if (repeat < 0)
            repeat = -repeat;
    }
    put_byte(pk, static_cast<std::uint8_t>(byte));
    return true;
}
