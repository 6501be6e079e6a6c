// Random rasters and random sequences of raster commands against the model on sets of
// pixels: in a roomy store every command must give the model's pixels in normal form;
// in small stores a command may also run out of room, and must then leave the rasters
// as it says. KESTRINE_STORE_CASES sets the number of cases (the suite runs a few
// thousand), KESTRINE_STORE_SEED the first seed.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <algorithm>
#include <functional>
#include <random>

#include "kestrine_store_fixture.h"
#include "raster_filters.h"
#include "raster_geometry.h"
#include "run_counts.h"
#include "saved_raster.h"

namespace {

using outcome = raster_outcome;

// Reads the named environment variable with atol, so a value that is not a number counts as 0
// (zero cases); an unset variable gives the fallback.
long setting(const char* name, long fallback)
{
    const char* value = std::getenv(name);
    return value ? std::atol(value) : fallback;
}

// A box around a pixel set: left is the first column and right is one past the last; top is the
// highest row and bottom is one below the lowest. So a single pixel at (3, 5) gives left 3, right
// 4, top 5, bottom 4, and width and height are both 1.
struct bounds {
    std::int64_t left = 0, right = 0, top = 0, bottom = 0;     // edges
    std::int64_t width() const { return right - left; }
    std::int64_t height() const { return top - bottom; }
};

bounds bounds_of(const pixel_set& p)
{
    // The edges start inverted, so the first pixel sets all four of them; pick calls this only on
    // non-empty sets and uses an all-zero box otherwise.
    bounds b{INT64_MAX, INT64_MIN, INT64_MIN, INT64_MAX};
    for (auto [x, y] : p) {
        b.left = std::min(b.left, x);
        b.right = std::max(b.right, x + 1);
        b.top = std::max(b.top, y);
        b.bottom = std::min(b.bottom, y - 1);
    }
    return b;
}

struct case_maker {
    std::mt19937_64 random;

    std::int64_t between(std::int64_t low, std::int64_t high)
    {
        // Inclusive on both ends, with high at least low: between(-12, 12) takes the draw modulo
        // 25 and gives -12 through 12.
        return low + static_cast<std::int64_t>(random() % static_cast<std::uint64_t>(high - low + 1));
    }

    // Near the reference point, or (far) anywhere up to the limits of the coordinates.
    std::int64_t place(bool far)
    {
        // The near value is drawn even in far cases. One far draw in four keeps it; the others
        // land within 12 of either coordinate limit or anywhere between.
        std::int64_t near = between(-12, 12);
        if (!far)
            return near;
        switch (between(0, 3)) {
        case 0: return -largest_coordinate + between(0, 12);
        case 1: return largest_coordinate - between(0, 12);
        case 2: return between(-largest_coordinate, largest_coordinate);
        default: return near;
        }
    }

    pixel_set raster(bool far)
    {
        // Width and height are 1 to 10. A density of d makes each pixel black with chance d in 10,
        // so 20% to 90%. Rows can come out all white, so the picture may be smaller than w by h,
        // or empty.
        std::int64_t w = between(1, 10), h = between(1, 10), density = between(2, 9);
        // The rows run down from y and rightwards from x, so these clamps keep the right edge x +
        // w and the bottom edge y - h within the coordinate limits.
        std::int64_t x = std::min(place(far), largest_coordinate - w);
        std::int64_t y = std::max(place(far), -largest_coordinate + h);
        std::vector<std::string> rows;
        for (std::int64_t k = 0; k < h; ++k) {
            // One row in four after the first repeats the row above, so the store sees groups of
            // equal rows.
            if (k > 0 && between(0, 3) == 0) {
                rows.push_back(rows.back());
                continue;
            }
            std::string row;
            for (std::int64_t c = 0; c < w; ++c)
                row.push_back(between(0, 9) < density ? '*' : ' ');
            rows.push_back(row);
        }
        return picture(x, y, rows);
    }
};

// The model's state beside the store.
struct model {
    pixel_set raster;
    pixel_set saved;
};

// command_kinds counts the kinds; it sizes the statistics array and bounds the random draw, and
// the order must match command_names.
enum command_kind { shift, clip, xreflect, yreflect, xyexchange, enlarge, reduce, clean, save,
                    swap, bigpixel, command_kinds };
const char* const command_names[] = {"SHIFT", "CLIP", "XREFLECT", "YREFLECT", "XYEXCHANGE", "ENLARGE",
                                     "REDUCE", "CLEAN", "SAVE", "SWAP", "BIGPIXEL"};

struct command {
    command_kind kind;
    // Unused arguments stay 0; describe prints all four.
    std::int32_t args[4] = {0, 0, 0, 0};
};

std::string describe(const command& c)
{
    std::string text = command_names[c.kind];
    for (std::int32_t a : c.args)
        text += " " + std::to_string(a);
    return text;
}

struct case_stats {
    long commands = 0;
    // Counts commands that ended done or too_large with the store's raster not empty, summed over
    // every case of one test.
    long non_empty = 0;       // done, with a raster left
    long no_rooms = 0;
    long too_large = 0;
    long no_room_by_kind[command_kinds] = {};
};

// A command with arguments that keep the rasters small enough to compare pixel by pixel.
command pick(case_maker& maker, const model& m, bool far)
{
    // Any rejected draw restarts the loop, so the kind is drawn again as well as the arguments.
    for (;;) {
        command c{static_cast<command_kind>(maker.between(0, command_kinds - 1))};
        bounds b = m.raster.empty() ? bounds{} : bounds_of(m.raster);
        bounds s = m.saved.empty() ? bounds{} : bounds_of(m.saved);
        switch (c.kind) {
        case shift:
            // Each shift is -6 to 6. In far cases one shift in three becomes any value in the
            // signed 24-bit range, which can push the raster past the coordinate limits.
            for (std::int32_t& a : {std::ref(c.args[0]), std::ref(c.args[1])}) {
                a = static_cast<std::int32_t>(maker.between(-6, 6));
                if (far && maker.between(0, 2) == 0)
                    a = static_cast<std::int32_t>(maker.between(-8388608, 8388607));
            }
            break;
        case clip:
            // The integer scanner gives arguments within +-2^23.
            c.args[0] = static_cast<std::int32_t>(std::clamp<std::int64_t>(maker.between(b.left - 3, b.right + 1), -8388608, 8388607));
            c.args[1] = static_cast<std::int32_t>(std::clamp<std::int64_t>(maker.between(b.bottom - 1, b.top + 3), -8388608, 8388607));
            c.args[2] = static_cast<std::int32_t>(std::min<std::int64_t>(maker.between(1, b.width() + 4), 8388607));
            c.args[3] = static_cast<std::int32_t>(std::min<std::int64_t>(maker.between(1, b.height() + 4), 8388607));
            break;
        case enlarge:
            c.args[0] = static_cast<std::int32_t>(maker.between(1, 3));
            c.args[1] = static_cast<std::int32_t>(maker.between(1, 3));
            // Caps the enlarged raster at 60 by 60 pixels so the pixel model stays cheap.
            if (b.width() * c.args[0] > 60 || b.height() * c.args[1] > 60)
                continue;
            break;
        case reduce:
            c.args[0] = static_cast<std::int32_t>(maker.between(1, 3));
            c.args[1] = static_cast<std::int32_t>(maker.between(1, 3));
            if (far && maker.between(0, 3) == 0)
                c.args[maker.between(0, 1)] = 8388607;
            break;
        case bigpixel:
            // With no saved raster, three BIGPIXEL draws in four are rejected. When one is kept, s
            // is all zero and its factors are 0 to 2.
            if (m.saved.empty() && maker.between(0, 3) > 0)
                continue;
            // Factors are the saved raster's size plus 0 to 2. With a raster 10 wide and a saved
            // raster 5 wide, a factor of 7 gives 70, which passes the 80 cap.
            c.args[0] = static_cast<std::int32_t>(s.width() + maker.between(0, 2));
            c.args[1] = static_cast<std::int32_t>(s.height() + maker.between(0, 2));
            if (b.width() * c.args[0] > 80 || b.height() * c.args[1] > 80)
                continue;
            break;
        default:
            break;
        }
        return c;
    }
}

outcome run(raster_store& store, const command& c)
{
    const std::int32_t* a = c.args;
    switch (c.kind) {
    case shift: return shift_raster(store, a[0], a[1]);
    case clip: return clip_raster(store, a[0], a[1], a[2], a[3]);
    case xreflect: return xreflect_raster(store);
    case yreflect: return yreflect_raster(store);
    case xyexchange: return xyexchange_raster(store);
    case enlarge: return enlarge_raster(store, a[0], a[1]);
    case reduce: return reduce_raster(store, a[0], a[1]);
    case clean: return clean_raster(store);
    // SAVE and SWAP return a record; only its outcome is compared.
    case save: return save_raster(store).outcome;
    case swap: return swap_rasters(store).outcome;
    case bigpixel: return bigpixel_raster(store, a[0], a[1]);
    default: return outcome::done;
    }
}

void run_model(model& m, const command& c)
{
    const std::int32_t* a = c.args;
    switch (c.kind) {
    case shift: m.raster = model_shift(m.raster, a[0], a[1]); break;
    case clip: m.raster = model_clip(m.raster, a[0], a[1], a[2], a[3]); break;
    case xreflect: m.raster = model_xreflect(m.raster); break;
    case yreflect: m.raster = model_yreflect(m.raster); break;
    case xyexchange: m.raster = model_xyexchange(m.raster); break;
    case enlarge: m.raster = model_enlarge(m.raster, a[0], a[1]); break;
    case reduce: m.raster = model_reduce(m.raster, a[0], a[1]); break;
    case clean: m.raster = model_clean(m.raster); break;
    // SAVE moves the raster into the saved slot and leaves the current raster empty.
    case save: m.saved = m.raster; m.raster.clear(); break;
    case swap: std::swap(m.saved, m.raster); break;
    case bigpixel: m.raster = model_bigpixel(m.raster, m.saved, a[0], a[1]); break;
    default: break;
    }
}

// Whether YREFLECT has room: every group but the topmost fits the free cells.
bool yreflect_fits(const raster_store& store)
{
    // Walks the groups from cell 1. Each group is a negative header followed by pairs of
    // non-negative cells, and the list ends at -1. For the cells -2 0 1 1 2 -2 0 3 -1, the first
    // group spans cells 1 to 5 and is skipped, and the second spans cells 6 to 8, so it needs 3
    // free cells.
    const std::int32_t* cells = store.raster_cells.get();
    // The free cells are those between the end of the current raster and the start of the saved
    // one.
    std::int32_t free_cells = store.global_start - store.cell_count;
    for (std::int32_t k = 1, first = 1; cells[k] != -1; first = 0) {
        std::int32_t end = k + 1;
        while (cells[end] >= 0)
            end += 2;
        if (!first && end - k > free_cells)
            return false;
        k = end;
    }
    return true;
}

// The run counts of a raster as a command left it (its columns not always counted
// from its left edge) are those of its picture; the store is not changed.
void expect_run_counts(const raster_store& store, const pixel_set& p, const std::string& history)
{
    raster_store copy;
    // make_run_counts overwrites the cells, so it works on a copy holding cells 0 to cell_count
    // and the current raster's bounds.
    allocate_store(copy, store.max_row);
    std::copy(store.raster_cells.get(), store.raster_cells.get() + store.cell_count + 1,
              copy.raster_cells.get());
    copy.cell_count = store.cell_count;
    copy.max_x = store.max_x;
    copy.min_x = store.min_x;
    copy.x_offset = store.x_offset;
    copy.max_y = store.max_y;
    copy.min_y = store.min_y;
    bool turn_on = false;
    std::vector<std::int32_t> expected = model_run_counts(picture_rows(p), turn_on);
    // Cell 2 is the first run start of the top group, which is never white after trimming. It
    // equals min_x exactly when the top row begins black at the left edge, which is what the
    // model's turn_on reports.
    ASSERT_EQ(copy.raster_cells[2] == copy.min_x, turn_on) << history;
    pk_cost_tally tally;
    std::int32_t n = make_run_counts(copy, turn_on, tally);
    // A failed count gives a negative n, which is compared as an empty list.
    ASSERT_EQ(std::vector<std::int32_t>(copy.raster_cells.get(), copy.raster_cells.get() + std::max(n, 0)),
              expected) << history;
    ASSERT_TRUE(same_tally(tally, copy.raster_cells.get(), n)) << history;
}

// With small set, the store has room for the raster and a few dozen cells at most;
// with far set, the rasters lie anywhere up to the limits of the coordinates.
void run_case(std::uint64_t seed, bool small, bool far, case_stats& stats)
{
    case_maker maker{std::mt19937_64(seed)};
    model m;
    m.raster = maker.raster(far);
    std::int32_t max_row = largest_max_row;
    if (small) {
        raster_store roomy = store_with(m.raster, largest_max_row);
        // The raster is built once in the largest store to learn its cell count, and max_row is
        // kept just above that. For a raster of 20 cells, max_row is 22 to 48.
        max_row = roomy.cell_count + 2 + static_cast<std::int32_t>(maker.between(0, roomy.cell_count / 2 + 16));
    }
    raster_store store;
    ASSERT_TRUE(allocate_store(store, max_row));
    ASSERT_TRUE(put_into(store, m.raster));
    std::string history = "seed " + std::to_string(seed) + ", max_row " + std::to_string(max_row)
                        + ", raster\n" + show(m.raster);
    int steps = static_cast<int>(maker.between(1, 10));
    for (int step = 0; step < steps; ++step) {
        if (m.raster.empty() && maker.between(0, 2) > 0) {
            // Draw again, as a RASTER list would, when there is room.
            pixel_set p = maker.raster(far);
            // When put_into fails the model and history stay as they were, and the command then
            // runs on the empty raster.
            if (put_into(store, p)) {
                m.raster = p;
                history += "raster\n" + show(p);
            }
        }
        command c = pick(maker, m, far);
        history += describe(c) + "\n";
        // The model is advanced on a copy, so it can be dropped if the store refuses the command.
        model next = m;
        run_model(next, c);
        // SAVE, SWAP and YREFLECT run out of room by rules of their own.
        bool empty = raster_empty(store);
        std::int32_t used = empty ? 0 : store.cell_count;
        // SAVE needs free cells at least a tenth of max_row, and a non-empty raster also needs
        // used + 1 below max_row. With max_row 40 and 35 cells used, 5 >= 4 and 36 < 40, so it is
        // done; with 37 used, 3 < 4, so it runs out of room.
        bool save_room = max_row - used >= max_row / 10 && (empty || used + 1 < max_row);
        // Like SAVE, but measured up to the saved raster's start instead of max_row.
        bool swap_room = store.global_start - used >= max_row / 10
                      && (empty || used + 1 < store.global_start);
        // Each rule is judged on the store before the command changes it.
        bool yreflect_room = empty || yreflect_fits(store);
        outcome result = run(store, c);
        ++stats.commands;
        if (c.kind == save) {
            ASSERT_EQ(result == outcome::done, save_room) << history;
        } else if (c.kind == swap) {
            ASSERT_EQ(result == outcome::done, swap_room) << history;
        } else if (c.kind == yreflect && result != outcome::too_large) {
            ASSERT_EQ(result == outcome::done, yreflect_room) << history;
        }
        if (result == outcome::too_large) {
            // Refused exactly when the result would leave the limits; nothing changed.
            ++stats.too_large;
            // m is not advanced, so the comparisons below require the store to keep its raster and
            // saved raster unchanged.
            ASSERT_FALSE(model_fits(next.raster)) << history;
        } else if (result == outcome::no_room) {
            ++stats.no_rooms;
            ++stats.no_room_by_kind[c.kind];
            ASSERT_TRUE(raster_empty(store)) << history;
            m.raster.clear();
            if (c.kind == save || c.kind == swap)
                m.saved.clear();          // both rasters are lost
        } else {
            if (!raster_empty(store))
                ++stats.non_empty;
            m = next;
        }
        ASSERT_EQ(normal_form_fault(store), "") << history;
        ASSERT_EQ(saved_form_fault(store), "") << history;
        // Pixel sets are compared through their text pictures, which the failure message prints.
        ASSERT_EQ(show(raster_pixels(store)), show(m.raster)) << history;
        ASSERT_EQ(show(saved_pixels(store)), show(m.saved)) << history;
        if (!m.raster.empty())
            expect_run_counts(store, m.raster, history);
        // A failed ASSERT inside a helper returns only from that helper, so the case stops here.
        if (::testing::Test::HasFatalFailure())
            return;
    }
}

}  // namespace

TEST(KestrineStoreRandom, CommandsAgreeWithThePixelModelInARoomyStore)
{
    long cases = setting("KESTRINE_STORE_CASES", 3000);
    long seed = setting("KESTRINE_STORE_SEED", 1);
    case_stats stats;
    for (long k = 0; k < cases; ++k) {
        run_case(static_cast<std::uint64_t>(seed + k), false, false, stats);
        if (HasFatalFailure())
            return;
    }
    // In a roomy store with near rasters no command may run out of room or leave the limits, and
    // more than half of the commands must leave a raster.
    EXPECT_EQ(stats.no_rooms, 0);
    EXPECT_EQ(stats.too_large, 0);
    EXPECT_GT(stats.non_empty, stats.commands / 2);
    std::printf("%ld cases, %ld commands, %ld leaving a raster\n", cases, stats.commands, stats.non_empty);
}

TEST(KestrineStoreRandom, SmallStoresRunOutOfRoomCleanly)
{
    long cases = setting("KESTRINE_STORE_CASES", 3000);
    long seed = setting("KESTRINE_STORE_SEED", 1);
    case_stats stats;
    for (long k = 0; k < cases; ++k) {
        // The offset gives this test cases of its own for the same KESTRINE_STORE_SEED; the far
        // test uses another offset.
        run_case(static_cast<std::uint64_t>(seed + k) + 1000000007, true, false, stats);
        if (HasFatalFailure())
            return;
    }
    // Every command that can run out of room did, and stayed consistent (CLEAN only
    // when its raster fills the store, which the limits tests make).
    for (command_kind kind : {yreflect, xyexchange, reduce, save, swap, bigpixel})
        EXPECT_GT(stats.no_room_by_kind[kind], 0) << command_names[kind];
    std::printf("%ld cases, %ld commands, %ld leaving a raster, %ld out of room:", cases,
                stats.commands, stats.non_empty, stats.no_rooms);
    for (int kind = 0; kind < command_kinds; ++kind)
        std::printf(" %s %ld", command_names[kind], stats.no_room_by_kind[kind]);
    std::printf("\n");
}

TEST(KestrineStoreRandom, RastersAtTheLimitsOfTheCoordinates)
{
    long cases = setting("KESTRINE_STORE_CASES", 3000);
    long seed = setting("KESTRINE_STORE_SEED", 1);
    case_stats stats;
    for (long k = 0; k < cases; ++k) {
        run_case(static_cast<std::uint64_t>(seed + k) + 2000000011, false, true, stats);
        if (HasFatalFailure())
            return;
    }
    // Far rasters must leave the limits in more than one case in ten, so the too_large path is
    // really exercised.
    EXPECT_GT(stats.too_large, cases / 10);
    EXPECT_GT(stats.non_empty, stats.commands / 3);
    std::printf("%ld cases, %ld commands, %ld leaving a raster, %ld too large\n", cases,
                stats.commands, stats.non_empty, stats.too_large);
}
