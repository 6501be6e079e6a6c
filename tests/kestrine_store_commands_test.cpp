// The raster commands on small rasters whose results are known by heart.
#include <gtest/gtest.h>

#include "kestrine_store_fixture.h"
#include "raster_filters.h"
#include "raster_geometry.h"
#include "saved_raster.h"

using outcome = raster_outcome;

// The store's raster after a command must be in normal form and hold these pixels.
#define EXPECT_RASTER(store, pixels)                                  \
    do {                                                              \
        EXPECT_EQ(normal_form_fault(store), "");                      \
        EXPECT_EQ(show(raster_pixels(store)), show(pixels));          \
    } while (0)

TEST(KestrineShift, MovesThePixelsAndLeavesTheCells)
{
    pixel_set p = picture(-1, 2, {"* *", " **"});
    raster_store store = store_with(p);
    std::int32_t cells = store.cell_count;
    EXPECT_EQ(shift_raster(store, 3, -2), outcome::done);
    EXPECT_RASTER(store, model_shift(p, 3, -2));
    EXPECT_EQ(raster_pixels(store), picture(2, 0, {"* *", " **"}));
    EXPECT_EQ(store.cell_count, cells);

    raster_store empty = store_with({});
    EXPECT_EQ(shift_raster(empty, 3, -2), outcome::done);
    EXPECT_TRUE(raster_empty(empty));
}

TEST(KestrineEnlarge, MultipliesAboutTheReferencePoint)
{
    raster_store store = store_with({{-1, 1}});
    EXPECT_EQ(enlarge_raster(store, 2, 3), outcome::done);
    // The block from x = -2 to 0 and from y = 0 to 3.
    EXPECT_RASTER(store, picture(-2, 3, {"**", "**", "**"}));

    pixel_set p = picture(-2, 3, {"* * *", "  *", "*****", "*   *"});
    store = store_with(p);
    EXPECT_EQ(enlarge_raster(store, 1, 1), outcome::done);
    EXPECT_RASTER(store, p);
    EXPECT_EQ(enlarge_raster(store, 3, 2), outcome::done);
    EXPECT_RASTER(store, model_enlarge(p, 3, 2));
}

TEST(KestrineReflect, TwiceGivesBackTheRaster)
{
    pixel_set p = picture(-3, 4, {"**  *", "*", " ** **", "", "   *"});
    raster_store store = store_with(p);
    EXPECT_EQ(xreflect_raster(store), outcome::done);
    EXPECT_RASTER(store, model_xreflect(p));
    EXPECT_EQ(xreflect_raster(store), outcome::done);
    EXPECT_RASTER(store, p);
    EXPECT_EQ(yreflect_raster(store), outcome::done);
    EXPECT_RASTER(store, model_yreflect(p));
    EXPECT_EQ(yreflect_raster(store), outcome::done);
    EXPECT_RASTER(store, p);

    // A left edge at x = 0 becomes a right edge at x = 0.
    store = store_with(picture(0, 1, {"* **"}));
    EXPECT_EQ(xreflect_raster(store), outcome::done);
    EXPECT_RASTER(store, picture(-4, 1, {"** *"}));
    EXPECT_EQ(store.x_offset + store.max_x, 0);
}

TEST(KestrineXyexchange, TurnsRowsIntoColumns)
{
    raster_store store = store_with({{2, 5}});
    EXPECT_EQ(xyexchange_raster(store), outcome::done);
    EXPECT_RASTER(store, pixel_set({{4, 3}}));
    EXPECT_EQ(xyexchange_raster(store), outcome::done);
    EXPECT_RASTER(store, pixel_set({{2, 5}}));

    pixel_set p = picture(-2, 3, {"*** *", "*", "* **", "*", "*****"});
    store = store_with(p);
    EXPECT_EQ(xyexchange_raster(store), outcome::done);
    EXPECT_RASTER(store, model_xyexchange(p));
    EXPECT_EQ(xyexchange_raster(store), outcome::done);
    EXPECT_RASTER(store, p);
}

TEST(KestrineClip, KeepsThePixelsInsideTheRectangle)
{
    pixel_set p = picture(-1, 3, {"****", "* **", "****"});
    struct clip_case {
        std::int32_t x, y, w, h;
        pixel_set expected;
    } cases[] = {
        {-5, 10, 20, 20, p},                                   // the whole raster inside
        {3, 3, 2, 3, {}},                                      // right of it
        {-1, 0, 4, 2, {}},                                     // below it
        {0, 1, 1, 1, picture(0, 1, {"*"})},                    // the single pixel (0, 1)
        {0, 2, 1, 1, {}},                                      // a white pixel only
        {-1, 3, 2, 3, picture(-1, 3, {"**", "*", "**"})},
        {-1, 2, 4, 1, picture(-1, 2, {"* **"})},
        {1, 8, 9, 9, picture(1, 3, {"**", "**", "**"})},       // equal rows become one group
        {0, 2, 1, 2, picture(0, 1, {"*"})},                    // white top row dropped
    };
    for (const clip_case& c : cases) {
        raster_store store = store_with(p);
        EXPECT_EQ(clip_raster(store, c.x, c.y, c.w, c.h), outcome::done);
        EXPECT_RASTER(store, c.expected);
        EXPECT_EQ(c.expected, model_clip(p, c.x, c.y, c.w, c.h));
    }
    raster_store store = store_with(p);
    clip_raster(store, 1, 8, 9, 9);
    EXPECT_EQ(store.cell_count, 4);   // one group: -4 0 2 -1
}

TEST(KestrineReduce, MajorityOnTheGridOfMultiples)
{
    pixel_set p = picture(-3, 4, {" ** *", "*** *", "  ***", " *  *"});
    raster_store store = store_with(p);
    EXPECT_EQ(reduce_raster(store, 1, 1), outcome::done);
    EXPECT_RASTER(store, p);

    struct reduce_case {
        pixel_set p;
        std::int32_t a, b;
        pixel_set expected;
    } cases[] = {
        // A full 2-by-2 block gives one pixel.
        {picture(0, 2, {"**", "**"}), 2, 2, {{0, 1}}},
        // Two of four is a tie: the 3-by-3 window reaching one column right and one
        // row down holds only those two.
        {picture(0, 2, {"*", "*"}), 2, 2, {}},
        // ... and with three more pixels in the window it is black.
        {picture(0, 2, {"* ", "* *", "**"}), 2, 2, {{0, 1}}},
        // One pixel at (1, 1) is a tie in the block from x = 0 to 2, decided by the
        // window from x = 0 to 3.
        {{{1, 1}}, 2, 1, {}},
        {picture(1, 1, {"**"}), 2, 1, {{0, 1}}},
        // Odd blocks never tie.
        {picture(-3, 3, {"***", "*", "*"}), 3, 3, {{-1, 1}}},
        {picture(-3, 3, {"** ", "*", " "}), 3, 3, {}},
    };
    for (const reduce_case& c : cases) {
        store = store_with(c.p);
        EXPECT_EQ(reduce_raster(store, c.a, c.b), outcome::done);
        EXPECT_RASTER(store, c.expected);
        EXPECT_EQ(c.expected, model_reduce(c.p, c.a, c.b));
    }
}

TEST(KestrineClean, RemovesStrayPixelsAndFillsSingleHoles)
{
    struct clean_case {
        pixel_set p;
        pixel_set expected;
    } cases[] = {
        {{{3, 3}}, {}},                                                    // isolated pixel
        {picture(0, 2, {"* ", " *"}), picture(0, 2, {"* ", " *"})},        // diagonal neighbours
        {picture(0, 2, {"*  ", "  *"}), {}},                               // two columns away
        {picture(0, 3, {"*****", "** **", "*****"}), picture(0, 3, {"*****", "*****", "*****"})},
        {picture(0, 3, {"**", "", "**"}), picture(0, 3, {"**", "", "**"})},  // a run of two stays
        {picture(0, 3, {"******", "*  ***", "******"}), picture(0, 3, {"******", "*  ***", "******"})},
        {picture(0, 2, {"*", "*"}), picture(0, 2, {"*", "*"})},            // equal rows never change
    };
    for (const clean_case& c : cases) {
        raster_store store = store_with(c.p);
        EXPECT_EQ(clean_raster(store), outcome::done);
        EXPECT_RASTER(store, c.expected);
        EXPECT_EQ(c.expected, model_clean(c.p));
    }
}

TEST(KestrineSaveSwap, SaveReportsItsCellsAndSwapExchanges)
{
    raster_store store;
    allocate_store(store, 65535);
    pixel_set p = picture(-2, 5, {"*  *", "****"});
    put_raster(store, p);
    std::int32_t k = store.cell_count;                 // its groups and its end cell
    swap_outcome saved = save_raster(store);
    EXPECT_EQ(saved.outcome, outcome::done);
    EXPECT_EQ(saved.first_cell, 65535 - k + 1);
    EXPECT_EQ(saved.last_cell, 65535);
    EXPECT_TRUE(raster_empty(store));
    EXPECT_EQ(saved_form_fault(store), "");
    EXPECT_EQ(saved_pixels(store), p);
    EXPECT_EQ(store.global_x_offset, -2);
    EXPECT_EQ(store.global_max_y, 5);
    EXPECT_EQ(store.global_min_y, 3);
    EXPECT_EQ(store.global_width, 4);

    pixel_set q = picture(7, 0, {"*", " *"});
    put_raster(store, q);
    swap_outcome swapped = swap_rasters(store);
    EXPECT_EQ(swapped.outcome, outcome::done);
    EXPECT_RASTER(store, p);
    EXPECT_EQ(saved_pixels(store), q);
    EXPECT_EQ(saved_form_fault(store), "");
    swap_rasters(store);
    EXPECT_RASTER(store, q);
    EXPECT_EQ(saved_pixels(store), p);

    // SWAP with an empty raster makes the saved raster current and leaves none saved.
    store.max_x = 0;
    swapped = swap_rasters(store);
    EXPECT_EQ(swapped.first_cell, 0);
    EXPECT_RASTER(store, p);
    EXPECT_EQ(store.global_width, 0);
    EXPECT_EQ(store.global_start, 65535);

    // SAVE of an empty raster discards the saved one.
    save_raster(store);
    EXPECT_EQ(saved_pixels(store), p);
    saved = save_raster(store);
    EXPECT_EQ(saved.outcome, outcome::done);
    EXPECT_EQ(saved.first_cell, 0);
    EXPECT_EQ(store.global_width, 0);
    EXPECT_EQ(store.global_start, 65535);
    EXPECT_EQ(store.global_x_offset, 0);
    EXPECT_EQ(store.global_max_y, 0);
    EXPECT_TRUE(raster_empty(store));
}

TEST(KestrineBigpixel, DrawsEveryPixelWithTheSavedRaster)
{
    raster_store store;
    allocate_store(store, 65535);
    pixel_set p = picture(-1, 2, {"* *", " **"});
    // No saved raster: the raster becomes empty.
    put_raster(store, p);
    EXPECT_EQ(bigpixel_raster(store, 0, 0), outcome::done);
    EXPECT_TRUE(raster_empty(store));

    // The pixel (0, 0) with m = o = 1 reproduces the raster; the pixel (0, 1) moves it
    // up a row.
    put_raster(store, {{0, 0}});
    save_raster(store);
    put_raster(store, p);
    EXPECT_EQ(bigpixel_raster(store, 1, 1), outcome::done);
    EXPECT_RASTER(store, p);
    put_raster(store, {{0, 1}});
    save_raster(store);
    put_raster(store, p);
    EXPECT_EQ(bigpixel_raster(store, 1, 1), outcome::done);
    EXPECT_RASTER(store, model_shift(p, 0, 1));

    pixel_set s = picture(1, 0, {"* *", "", " * "});
    put_raster(store, s);
    save_raster(store);
    put_raster(store, p);
    EXPECT_EQ(bigpixel_raster(store, 3, 3), outcome::done);
    EXPECT_RASTER(store, model_bigpixel(p, s, 3, 3));
    put_raster(store, p);
    EXPECT_EQ(bigpixel_raster(store, 5, 4), outcome::done);
    EXPECT_RASTER(store, model_bigpixel(p, s, 5, 4));
    EXPECT_EQ(saved_pixels(store), s);

    // An empty raster stays empty.
    store.max_x = 0;
    EXPECT_EQ(bigpixel_raster(store, 3, 3), outcome::done);
    EXPECT_TRUE(raster_empty(store));
}

TEST(KestrineBigpixel, SolidSavedRowsJoinAcrossCopies)
{
    raster_store store;
    allocate_store(store, 65535);
    pixel_set s = picture(0, 2, {"***", "***"});
    put_raster(store, s);
    save_raster(store);
    pixel_set p = picture(0, 2, {"** *", "****", "*"});
    put_raster(store, p);
    EXPECT_EQ(bigpixel_raster(store, 3, 2), outcome::done);
    EXPECT_RASTER(store, model_bigpixel(p, s, 3, 2));
    EXPECT_EQ(store.cell_count, 12);    // groups of 2 rows in cells 5 + 3 + 3, the end cell

    // A tall raster of equal rows costs one row.
    put_bands(store, 0, {{{{0, 1000000}}, 100000}});
    EXPECT_EQ(bigpixel_raster(store, 3, 2), outcome::done);
    EXPECT_EQ(normal_form_fault(store), "");
    EXPECT_EQ(store.cell_count, 4);
    EXPECT_EQ(store.max_x, 3000000);
    EXPECT_EQ(store.max_y, 2);
    EXPECT_EQ(store.min_y, -199998);
}
