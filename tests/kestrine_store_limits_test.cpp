// The limits of the raster store: running out of cells, where each command gives up and
// what it leaves; and coordinates at the edges of 32 bits, which a command refuses to
// go beyond.
#include <gtest/gtest.h>

#include "kestrine_store_fixture.h"
#include "raster_filters.h"
#include "raster_geometry.h"
#include "saved_raster.h"

using outcome = raster_outcome;

TEST(KestrineStoreRoom, YreflectNeedsEveryGroupButTheTopmostToFitTheFreeCells)
{
    // Groups of 3, 9 and 3 cells: the longest below the top has 9.
    pixel_set p = picture(0, 3, {"*", "* * * *", "*"});
    raster_store store = store_with_free_cells(p, 9);
    EXPECT_EQ(yreflect_raster(store), outcome::done);
    EXPECT_EQ(normal_form_fault(store), "");
    EXPECT_EQ(raster_pixels(store), model_yreflect(p));
    store = store_with_free_cells(p, 8);
    EXPECT_EQ(yreflect_raster(store), outcome::no_room);
    EXPECT_TRUE(raster_empty(store));

    // The topmost group may be longer than the free cells.
    p = picture(0, 3, {"* * * *", "*", "* *"});
    store = store_with_free_cells(p, 5);
    EXPECT_EQ(yreflect_raster(store), outcome::done);
    EXPECT_EQ(raster_pixels(store), model_yreflect(p));
    store = store_with_free_cells(p, 4);
    EXPECT_EQ(yreflect_raster(store), outcome::no_room);
    EXPECT_TRUE(raster_empty(store));

    // A raster of one group needs no free cell at all.
    p = picture(0, 3, {"* * * *", "* * * *"});
    store = store_with_free_cells(p, 0);
    EXPECT_EQ(yreflect_raster(store), outcome::done);
    EXPECT_EQ(raster_pixels(store), model_yreflect(p));
}

TEST(KestrineStoreRoom, XyexchangeAndCleanNeedTheirFreeCellsToStart)
{
    pixel_set p = picture(0, 3, {"* *", " **", "*"});
    raster_store store = store_with_free_cells(p, 3);
    EXPECT_EQ(xyexchange_raster(store), outcome::no_room);
    EXPECT_TRUE(raster_empty(store));

    store = store_with_free_cells(p, 1);
    EXPECT_EQ(clean_raster(store), outcome::no_room);
    EXPECT_TRUE(raster_empty(store));
    store = store_with_free_cells(p, 2);
    EXPECT_EQ(clean_raster(store), outcome::done);
    EXPECT_EQ(raster_pixels(store), model_clean(p));
}

TEST(KestrineStoreRoom, ReduceNeedsItsCountsBelowTheSavedRaster)
{
    // 13 columns: with a = 2, 7 + 1 block columns of 4 cells, 32 cells.
    pixel_set p = picture(0, 2, {"* * * * * * *", "*************"});
    raster_store store = store_with_free_cells(p, 33);
    EXPECT_EQ(reduce_raster(store, 2, 2), outcome::no_room);
    EXPECT_TRUE(raster_empty(store));
    // With a = 3, 5 + 1 block columns of 2 cells and room to work.
    store = store_with_free_cells(p, 40);
    EXPECT_EQ(reduce_raster(store, 3, 1), outcome::done);
    EXPECT_EQ(normal_form_fault(store), "");
    EXPECT_EQ(raster_pixels(store), model_reduce(p, 3, 1));
}

// SAVE and SWAP need max_row div 10 free cells; without them both rasters are lost.
TEST(KestrineStoreRoom, SaveAndSwapDiscardTheSavedRasterWithoutTenthOfTheStore)
{
    pixel_set p = picture(-1, 2, {"* * * * * * * * * *", "** ** ** ** **"});
    std::int32_t cells = store_with(p).cell_count;
    int refused = 0;
    for (std::int32_t max_row = cells + 2; max_row < 10 * cells + 40; ++max_row) {
        raster_store store = store_with(p, max_row);
        bool room = max_row - cells >= max_row / 10;
        swap_outcome saved = save_raster(store);
        ASSERT_EQ(saved.outcome == outcome::done, room) << max_row;
        EXPECT_TRUE(raster_empty(store));
        EXPECT_EQ(saved_form_fault(store), "");
        if (room) {
            EXPECT_EQ(saved_pixels(store), p);
            EXPECT_EQ(saved.first_cell, max_row - cells + 1);
            EXPECT_EQ(saved.last_cell, max_row);
        } else {
            ++refused;
            EXPECT_EQ(store.global_start, max_row);
            EXPECT_EQ(store.global_width, 0);
        }
    }
    EXPECT_GT(refused, 0);

    // SWAP counts the free cells between the two rasters.
    pixel_set q = picture(3, 0, {"***", "* *", "***"});
    refused = 0;
    for (std::int32_t max_row = cells + 2; max_row < 20 * cells; ++max_row) {
        raster_store store = store_with(p, max_row);
        if (save_raster(store).outcome != outcome::done)
            continue;
        put_raster(store, q);
        std::int32_t free_cells = store.global_start - store.cell_count;
        if (free_cells < 2)
            continue;
        bool room = free_cells >= max_row / 10;
        swap_outcome swapped = swap_rasters(store);
        ASSERT_EQ(swapped.outcome == outcome::done, room) << max_row;
        EXPECT_EQ(normal_form_fault(store), "");
        EXPECT_EQ(saved_form_fault(store), "");
        if (room) {
            EXPECT_EQ(raster_pixels(store), p);
            EXPECT_EQ(saved_pixels(store), q);
        } else {
            ++refused;
            EXPECT_TRUE(raster_empty(store));
            EXPECT_EQ(store.global_width, 0);
            EXPECT_EQ(store.global_start, max_row);
        }
    }
    EXPECT_GT(refused, 0);
}

// A saved raster that fills most of the store leaves the commands little room: each
// either works or empties the current raster, and never touches the saved one.
TEST(KestrineStoreRoom, ABigSavedRasterLeavesTheCommandsLittleRoom)
{
    raster_store store;
    allocate_store(store, largest_max_row);
    std::vector<band> rows;
    for (int k = 0; k < 14500; ++k)
        rows.push_back(k % 2 ? band{{{0, 1}, {2, 3}}, 1} : band{{{0, 2}}, 1});
    put_bands(store, 0, rows);
    ASSERT_EQ(save_raster(store).outcome, outcome::done);
    std::int32_t saved_start = store.global_start;
    ASSERT_EQ(saved_start, 65535 - 58001);   // as much as SAVE takes

    std::string row;
    for (int k = 0; k < 1500; ++k)
        row += "* ";
    pixel_set p = picture(0, 3, {row, "*", row.substr(1)});
    // The raster takes 6003 of the 7533 free cells: YREFLECT's bottom group is longer
    // than the free cells left, REDUCE's counts and BIGPIXEL's copies do not fit, and
    // XYEXCHANGE's result outgrows what it frees; CLEAN and ENLARGE need no room.
    struct room_case {
        const char* name;
        outcome expected;
    } cases[] = {{"XYEXCHANGE", outcome::no_room}, {"YREFLECT", outcome::no_room},
                 {"REDUCE", outcome::no_room},     {"CLEAN", outcome::done},
                 {"ENLARGE", outcome::done},       {"BIGPIXEL", outcome::no_room}};
    for (int kind = 0; kind < 6; ++kind) {
        ASSERT_TRUE(put_into(store, p));
        outcome result = outcome::done;
        pixel_set expected;
        switch (kind) {
        case 0: result = xyexchange_raster(store); expected = model_xyexchange(p); break;
        case 1: result = yreflect_raster(store); expected = model_yreflect(p); break;
        case 2: result = reduce_raster(store, 1, 2); expected = model_reduce(p, 1, 2); break;
        case 3: result = clean_raster(store); expected = model_clean(p); break;
        case 4: result = enlarge_raster(store, 1, 3); expected = model_enlarge(p, 1, 3); break;
        case 5: result = bigpixel_raster(store, 3, 14500); break;
        }
        EXPECT_EQ(result, cases[kind].expected) << cases[kind].name;
        if (result == outcome::no_room) {
            EXPECT_TRUE(raster_empty(store)) << cases[kind].name;
        } else {
            EXPECT_EQ(normal_form_fault(store), "") << cases[kind].name;
            EXPECT_EQ(raster_pixels(store), expected) << cases[kind].name;
        }
        EXPECT_EQ(store.global_start, saved_start);
        EXPECT_EQ(saved_form_fault(store), "");
    }
}

// Coordinates.

TEST(KestrineStoreLimits, ShiftAndEnlargeStopAtTheEdgesOf32Bits)
{
    pixel_set p = picture(2147483640, 5, {"* **", "  **"});
    raster_store store = store_with(p);
    EXPECT_EQ(shift_raster(store, 3, 0), outcome::done);      // right edge 2147483647
    EXPECT_EQ(raster_pixels(store), model_shift(p, 3, 0));
    EXPECT_EQ(shift_raster(store, 1, 0), outcome::too_large);
    EXPECT_EQ(raster_pixels(store), model_shift(p, 3, 0));     // left as it was
    EXPECT_EQ(normal_form_fault(store), "");
    EXPECT_EQ(shift_raster(store, 0, 2147483647 - 5 + 1), outcome::too_large);
    EXPECT_EQ(shift_raster(store, 0, 2147483647 - 5), outcome::done);
    EXPECT_EQ(store.max_y, 2147483647);

    // The left edge stops at -2147483647, so that hoff = -left is a 32-bit number.
    store = store_with({{-2147483646, 0}});
    EXPECT_EQ(shift_raster(store, -1, 0), outcome::done);
    EXPECT_EQ(shift_raster(store, -1, 0), outcome::too_large);
    EXPECT_EQ(raster_pixels(store), pixel_set({{-2147483647, 0}}));
    EXPECT_EQ(shift_raster(store, 0, -2147483647), outcome::too_large);  // lower edge -2^31
    EXPECT_EQ(shift_raster(store, 0, -2147483646), outcome::done);
    EXPECT_EQ(raster_pixels(store), pixel_set({{-2147483647, -2147483646}}));

    // Stored column 0 three columns left of the raster, as a RASTER list may leave it:
    // moving the raster to the left limit takes stored column 0 beyond 32 bits, so the
    // columns are counted from the left edge instead.
    p = picture(-2147483642, 1, {"* *", " **"});
    store = store_with(p);
    store.x_offset -= 3;
    store.min_x += 3;
    store.max_x += 3;
    store.raster_cells[2] += 3;
    store.raster_cells[3] += 3;
    store.raster_cells[7] += 3;
    store.raster_cells[8] += 3;
    ASSERT_EQ(normal_form_fault(store), "");
    EXPECT_EQ(shift_raster(store, -5, 0), outcome::done);
    EXPECT_EQ(normal_form_fault(store), "");
    EXPECT_EQ(raster_pixels(store), model_shift(p, -5, 0));
    EXPECT_EQ(store.x_offset, -2147483647);

    // 256 * 8388607 = 2147483392 is the right edge; 257 columns would pass 2^31.
    store = store_with({{255, 1}});
    EXPECT_EQ(enlarge_raster(store, 8388607, 8388607), outcome::done);
    EXPECT_EQ(normal_form_fault(store), "");
    EXPECT_EQ(store.x_offset + store.min_x, 255 * 8388607);
    EXPECT_EQ(store.x_offset + store.max_x, 2147483392);
    EXPECT_EQ(store.max_y, 8388607);
    EXPECT_EQ(store.min_y, 0);
    store = store_with({{256, 1}});
    EXPECT_EQ(enlarge_raster(store, 8388607, 1), outcome::too_large);
    EXPECT_EQ(raster_pixels(store), pixel_set({{256, 1}}));

    // The height is limited too: 2^31 - 1 rows fit, 2^31 do not.
    put_bands(store, 128, {{{{0, 1}}, 255}});
    EXPECT_EQ(enlarge_raster(store, 1, 8421504), outcome::done);     // 255 * 8421504 = 2147483520
    EXPECT_EQ(static_cast<std::int64_t>(store.max_y) - store.min_y, 2147483520);
    EXPECT_EQ(normal_form_fault(store), "");
    put_bands(store, 128, {{{{0, 1}}, 257}});
    EXPECT_EQ(enlarge_raster(store, 1, 8388607), outcome::too_large);    // 2155872000 rows
    EXPECT_EQ(store.min_y, -129);
}

TEST(KestrineStoreLimits, BigpixelRefusesAResultBeyond32Bits)
{
    raster_store store;
    allocate_store(store, largest_max_row);
    put_raster(store, picture(0, 0, {"**", " *"}));
    save_raster(store);
    put_raster(store, {{1000, 1}, {3, 1}});
    EXPECT_EQ(bigpixel_raster(store, 2147483, 2), outcome::done);
    EXPECT_EQ(normal_form_fault(store), "");
    EXPECT_EQ(store.x_offset + store.max_x, 2147483002);
    put_raster(store, {{1000, 1}, {3, 1}});
    EXPECT_EQ(bigpixel_raster(store, 8388607, 2), outcome::too_large);
    EXPECT_EQ(raster_pixels(store), pixel_set({{1000, 1}, {3, 1}}));
    EXPECT_EQ(bigpixel_raster(store, 2, 8388607), outcome::done);
    EXPECT_EQ(bigpixel_raster(store, 2, 8388607), outcome::too_large);
}

TEST(KestrineStoreLimits, CommandsAtTheEdgesKeepTheirArithmeticIn64Bits)
{
    // The reflections and the exchange map the limits onto each other.
    for (pixel_set p : {pixel_set{{-2147483647, 7}, {-2147483647 + 3, 7}},
                        pixel_set{{7, -2147483646}, {7, -2147483646 + 2}},
                        pixel_set{{2147483646, 2147483647}}}) {
        raster_store store = store_with(p);
        EXPECT_EQ(xreflect_raster(store), outcome::done);
        EXPECT_EQ(raster_pixels(store), model_xreflect(p));
        store = store_with(p);
        EXPECT_EQ(yreflect_raster(store), outcome::done);
        EXPECT_EQ(raster_pixels(store), model_yreflect(p));
        store = store_with(p);
        EXPECT_EQ(xyexchange_raster(store), outcome::done);
        EXPECT_EQ(raster_pixels(store), model_xyexchange(p));
        EXPECT_EQ(normal_form_fault(store), "");
        // REDUCE aligns beyond the edges; CLEAN and CLIP look past them.
        for (std::int32_t a : {2, 3, 8388607}) {
            store = store_with(p);
            EXPECT_EQ(reduce_raster(store, a, a), outcome::done);
            EXPECT_EQ(normal_form_fault(store), "");
            EXPECT_EQ(raster_pixels(store), model_reduce(p, a, a)) << a;
        }
        store = store_with(p);
        EXPECT_EQ(clean_raster(store), outcome::done);
        EXPECT_EQ(raster_pixels(store), model_clean(p));
        store = store_with(p);
        EXPECT_EQ(clip_raster(store, -8388608, 8388607, 8388607, 8388607), outcome::done);
        EXPECT_EQ(raster_pixels(store), model_clip(p, -8388608, 8388607, 8388607, 8388607));
    }
}

// Blocks of 2^32 pixels count in two cells each; the tie window still decides by one
// pixel.
TEST(KestrineStoreLimits, ReduceCountsBlocksLargerThanACell)
{
    raster_store store;
    allocate_store(store, 1000);
    put_bands(store, 65536, {{{{0, 65536}}, 65536}});
    EXPECT_EQ(reduce_raster(store, 65536, 65536), outcome::done);
    EXPECT_EQ(raster_pixels(store), pixel_set({{0, 1}}));

    // The block's top half is black (2^31 pixels, a tie); the window adds the row
    // under the block, 65536 pixels, and the corner pixel right of it.
    for (bool corner : {true, false}) {
        put_bands(store, 65536, {{{{0, 65536}}, 32768}, {{}, 32768}, {{{0, corner ? 65537 : 65536}}, 1}});
        ASSERT_EQ(normal_form_fault(store), "");
        EXPECT_EQ(reduce_raster(store, 65536, 65536), outcome::done);
        EXPECT_EQ(normal_form_fault(store), "");
        EXPECT_EQ(raster_pixels(store), corner ? pixel_set({{0, 1}}) : pixel_set{}) << corner;
    }
}
