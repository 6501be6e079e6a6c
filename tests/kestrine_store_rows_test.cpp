// The raster store: its layout, the rebuilding of rows, lifting, and the run counts
// that the packer takes from it.
#include <gtest/gtest.h>

#include <random>

#include "kestrine_store_fixture.h"
#include "run_counts.h"

static std::vector<std::int32_t> cells_of(const raster_store& store, std::int32_t first, std::int32_t last)
{
    return std::vector<std::int32_t>(store.raster_cells.get() + first, store.raster_cells.get() + last + 1);
}

TEST(KestrineStore, AllocatesAnyMaxRowUpToTheCapWithNoSavedRaster)
{
    raster_store store;
    ASSERT_TRUE(allocate_store(store, largest_max_row));
    EXPECT_EQ(store.max_row, 65535);
    EXPECT_EQ(store.global_start, 65535);
    EXPECT_EQ(store.global_width, 0);
    EXPECT_TRUE(raster_empty(store));
    EXPECT_TRUE(allocate_store(store, 40));
    EXPECT_EQ(store.global_start, 40);
    EXPECT_FALSE(allocate_store(store, 65536));
    EXPECT_FALSE(allocate_store(store, 1));
}

TEST(KestrineStore, RowsAreStoredAsGroupsOfEqualRowsWithRelativePairs)
{
    // Black columns 2, 3, 4 and 7, counted from column 2: the pairs (0, 3) and (2, 3).
    raster_store store = store_with(picture(0, 3, {"  ***  *", "  ***  *", "  ***  *"}));
    EXPECT_EQ(cells_of(store, 1, store.cell_count), (std::vector<std::int32_t>{-4, 0, 3, 2, 3, -1}));
    EXPECT_EQ(store.x_offset, 2);
    EXPECT_EQ(store.min_x, 0);
    EXPECT_EQ(store.max_x, 6);
    EXPECT_EQ(store.max_y, 3);
    EXPECT_EQ(store.min_y, 0);

    // Different rows are different groups; equal ones one group.
    store = store_with(picture(0, 2, {"* *", "***"}));
    EXPECT_EQ(cells_of(store, 1, store.cell_count), (std::vector<std::int32_t>{-2, 0, 1, 1, 2, -2, 0, 3, -1}));
    store = store_with(picture(0, 2, {"* *", "* *"}));
    EXPECT_EQ(cells_of(store, 1, store.cell_count), (std::vector<std::int32_t>{-3, 0, 1, 1, 2, -1}));
}

TEST(KestrineStore, FinishTrimsWhiteRowsAtTopAndBottomAndKeepsThemInside)
{
    raster_store store;
    allocate_store(store, 100);
    store.x_offset = 0;
    put_bands(store, 10, {{{}, 3}, {{{1, 2}}, 1}, {{}, 2}, {{{1, 2}}, 1}, {{}, 4}});
    EXPECT_EQ(store.max_y, 7);
    EXPECT_EQ(store.min_y, 3);
    EXPECT_EQ(cells_of(store, 1, store.cell_count),
              (std::vector<std::int32_t>{-2, 0, 1, -3, -2, 0, 1, -1}));
    EXPECT_EQ(normal_form_fault(store), "");
    EXPECT_EQ(raster_pixels(store), picture(1, 7, {"*", "", "", "*"}));

    put_bands(store, 10, {{{}, 3}});
    EXPECT_TRUE(raster_empty(store));
}

TEST(KestrineStore, LiftPutsTheEndCellAtGlobalStartWithColumnsFromTheLeftEdge)
{
    raster_store store;
    allocate_store(store, 100);
    put_bands(store, 5, {{{{4, 6}, {8, 9}}, 2}, {{{5, 6}}, 1}});
    // The same raster with stored column 0 three columns left of its edge, as a RASTER
    // list leaves it.
    store.x_offset = 1;
    store.min_x = 3;
    store.max_x = 8;
    store.raster_cells[2] += 3;
    store.raster_cells[3] += 3;
    store.raster_cells[7] += 3;
    store.raster_cells[8] += 3;
    ASSERT_EQ(normal_form_fault(store), "");
    std::int32_t start = lift_raster(store);
    EXPECT_EQ(start, 92);
    EXPECT_EQ(cells_of(store, start, 100), (std::vector<std::int32_t>{-3, 0, 2, 2, 3, -2, 1, 2, -1}));
    EXPECT_EQ(store.x_offset, 4);
    EXPECT_EQ(store.min_x, 0);
    EXPECT_EQ(store.max_x, 5);
    EXPECT_EQ(store.cell_count, 9);

    // With an upper edge above the raster, a white group comes first.
    put_bands(store, 5, {{{{4, 6}}, 1}});
    start = lift_raster(store, 8);
    EXPECT_EQ(cells_of(store, start, 100), (std::vector<std::int32_t>{-4, -2, 0, 2, -1}));
    EXPECT_EQ(store.max_y, 8);
    put_bands(store, 5, {{{{4, 6}}, 1}});
    start = lift_raster(store, 2);
    EXPECT_EQ(cells_of(store, start, 100), (std::vector<std::int32_t>{-2, 0, 2, -1}));
    EXPECT_EQ(store.max_y, 5);

    // Counted from further left, as a RASTER list left of the raster asks.
    put_bands(store, 5, {{{{4, 6}}, 1}});
    store.min_x = -2;
    start = lift_raster(store);
    EXPECT_EQ(cells_of(store, start, 100), (std::vector<std::int32_t>{-2, 2, 4, -1}));
    EXPECT_EQ(store.x_offset, 2);
    EXPECT_EQ(store.max_x, 4);

    // Below a work area.
    put_bands(store, 5, {{{{4, 6}}, 1}});
    start = lift_raster_below(store, 50);
    EXPECT_EQ(cells_of(store, start, 50), (std::vector<std::int32_t>{-2, 0, 2, -1}));
}

TEST(KestrineStore, LiftWithoutRoomChangesNothing)
{
    raster_store store;
    allocate_store(store, 100);
    put_bands(store, 1, {{{{0, 1}, {2, 3}}, 1}});     // -2 0 1 1 2 -1 in cells 1..6
    ASSERT_EQ(store.cell_count, 6);
    store.global_start = 7;
    EXPECT_EQ(lift_raster(store), -1);
    EXPECT_EQ(lift_raster_below(store, 7), -1);
    EXPECT_EQ(normal_form_fault(store), "");
    EXPECT_EQ(raster_pixels(store), picture(0, 1, {"* *"}));
    store.global_start = 8;
    EXPECT_EQ(lift_raster(store), 3);
}

TEST(KestrineStore, BoundsFitKeepEveryEdgeAndSizeWithinSigned32Bits)
{
    EXPECT_TRUE(bounds_fit(0, 0, 1, 1, 0));
    EXPECT_TRUE(bounds_fit(-2147483647, 0, 1, 2147483647, 0));
    EXPECT_FALSE(bounds_fit(-2147483648LL, 0, 1, 1, 0));          // hoff would not fit
    EXPECT_TRUE(bounds_fit(-2147483648LL, 1, 2, 1, 0));
    EXPECT_FALSE(bounds_fit(2147483646, 0, 2, 1, 0));             // right edge beyond
    EXPECT_FALSE(bounds_fit(0, 0, 1, 1, -2147483648LL));
    EXPECT_FALSE(bounds_fit(0, 0, 1, 1073741824, -1073741824));    // height 2^31
    EXPECT_TRUE(bounds_fit(0, 0, 1, 1073741824, -1073741823));
    EXPECT_FALSE(bounds_fit(0, -1, 1, 1, 0));
}

// Run counts.

static std::vector<std::int32_t> run_counts_of(const std::vector<std::string>& rows, bool& turn_on)
{
    raster_store store = store_with(picture(0, static_cast<std::int64_t>(rows.size()), rows));
    turn_on = store.raster_cells[2] == store.min_x;
    pk_cost_tally tally;
    std::int32_t n = make_run_counts(store, turn_on, tally);
    EXPECT_EQ(store.cell_count, n);
    EXPECT_TRUE(same_tally(tally, store.raster_cells.get(), n));
    return cells_of(store, 0, n - 1);
}

TEST(KestrineRunCounts, WorkedExamples)
{
    bool turn_on = true;
    EXPECT_EQ(run_counts_of({" * ", " * ", "***"}, turn_on), (std::vector<std::int32_t>{1, -1, 1, 1, 3}));
    EXPECT_FALSE(turn_on);
    EXPECT_EQ(run_counts_of({"  ****  ", "  ****  ", "  ****  ", "********", "**    **"}, turn_on),
              (std::vector<std::int32_t>{2, -2, 4, 2, 10, 4, 2}));
    EXPECT_FALSE(turn_on);
    EXPECT_EQ(run_counts_of({"*"}, turn_on), (std::vector<std::int32_t>{1}));
    EXPECT_TRUE(turn_on);
    // Rows ending black and beginning black join; all-black and all-white rows give
    // no repeat counts.
    EXPECT_EQ(run_counts_of({"* **", "****", "****", "*  *", "*  *"}, turn_on),
              (std::vector<std::int32_t>{1, 1, 11, -1, 2, 1}));
    EXPECT_TRUE(turn_on);
    // A repeated row whose first change is at its first pixel.
    EXPECT_EQ(run_counts_of({"*  *", " * *", " * *"}, turn_on),
              (std::vector<std::int32_t>{1, 2, 1, -1, 1, 1, 1, 1}));
    EXPECT_TRUE(turn_on);
}

static std::vector<std::string> rows_of(unsigned bits, int w, int h)
{
    std::vector<std::string> rows(static_cast<std::size_t>(h), std::string(static_cast<std::size_t>(w), ' '));
    for (int k = 0; k < w * h; ++k)
        if (bits >> k & 1)
            rows[static_cast<std::size_t>(k / w)][static_cast<std::size_t>(k % w)] = '*';
    return rows;
}

// The pictures whose top and bottom rows and left and right columns hold black, so
// that the picture is the raster's bounding box.
static bool tight(const std::vector<std::string>& rows)
{
    auto has = [](const std::string& s) { return s.find('*') != std::string::npos; };
    bool left = false, right = false;
    for (const std::string& r : rows) {
        left = left || r.front() == '*';
        right = right || r.back() == '*';
    }
    return has(rows.front()) && has(rows.back()) && left && right;
}

static void expect_model_counts(const std::vector<std::string>& rows)
{
    bool model_turn_on = false;
    std::vector<std::int32_t> expected = model_run_counts(rows, model_turn_on);
    bool turn_on = false;
    std::vector<std::int32_t> counts = run_counts_of(rows, turn_on);
    ASSERT_EQ(turn_on, model_turn_on);
    std::string picture_text;
    for (const std::string& r : rows)
        picture_text += "|" + r + "|\n";
    ASSERT_EQ(counts, expected) << picture_text;
}

TEST(KestrineRunCounts, EverySmallRasterAgreesWithThePixelBuilder)
{
    for (int w = 1; w <= 4; ++w)
        for (int h = 1; h <= 4; ++h)
            for (unsigned bits = 0; bits < (1u << (w * h)); ++bits) {
                std::vector<std::string> rows = rows_of(bits, w, h);
                if (tight(rows))
                    expect_model_counts(rows);
            }
}

TEST(KestrineRunCounts, RandomRastersAgreeWithThePixelBuilder)
{
    std::mt19937 random(20240611);
    for (int trial = 0; trial < 3000; ++trial) {
        int w = 1 + static_cast<int>(random() % 24);
        int h = 1 + static_cast<int>(random() % 24);
        int density = 1 + static_cast<int>(random() % 9);
        std::vector<std::string> rows;
        for (int k = 0; k < h; ++k) {
            if (k > 0 && random() % 3 == 0) {
                rows.push_back(rows.back());          // repeated rows make groups
                continue;
            }
            std::string row;
            for (int c = 0; c < w; ++c)
                row.push_back(static_cast<int>(random() % 10) < density ? '*' : ' ');
            rows.push_back(row);
        }
        if (tight(rows))
            expect_model_counts(rows);
    }
}

// Each way a row can begin after the rows above (the run going on or ending at its
// first pixel, a first black run alone in the row or followed by more, white and
// black groups between), in rasters narrow and as wide as a count of the usual
// classes (4289) and more, where a run within one row may not be a usual count.
TEST(KestrineRunCounts, EveryRowStartInNarrowAndWideRasters)
{
    const std::vector<std::vector<std::string>> pictures = {
        {" * ", " * ", "***"},
        {"* *", "* *", "** ", "** ", "  *", "  *", " **", "* *"},
        {"*  ", "*  ", "***", "***", "   ", "   ", "* *", "*  ", " **"},
        {"** *", "** *", "*  *", "   *", "*   ", "* **", "* **"},
    };
    for (std::size_t widen : {1, 7, 1430, 1500}) {
        for (const std::vector<std::string>& picture : pictures) {
            std::vector<std::string> rows;
            for (const std::string& row : picture) {
                std::string wide;
                for (char pixel : row)
                    wide.append(widen, pixel);
                rows.push_back(wide);
            }
            bool expected_turn_on = false;
            const std::vector<std::int32_t> expected = model_run_counts(rows, expected_turn_on);
            bool turn_on = false;
            EXPECT_EQ(run_counts_of(rows, turn_on), expected) << picture[0] << " widened " << widen;
            EXPECT_EQ(turn_on, expected_turn_on);
        }
    }
}

TEST(KestrineRunCounts, ARunLongerThanACountCanHoldEmptiesTheRaster)
{
    raster_store store;
    allocate_store(store, 100);
    // 65536 black rows of 32768 pixels, then one with a white pixel: 2^31 black
    // pixels in one run.
    put_bands(store, 0, {{{{0, 32768}}, 65536}, {{{0, 32767}}, 1}});
    ASSERT_EQ(normal_form_fault(store), "");
    pk_cost_tally tally;
    EXPECT_EQ(make_run_counts(store, true, tally), -1);
    EXPECT_TRUE(raster_empty(store));

    // One pixel fewer is the largest count there is.
    put_bands(store, 0, {{{{0, 32768}}, 65535}, {{{0, 32767}}, 1}, {{{1, 32768}}, 1}});
    pk_cost_tally largest;
    ASSERT_EQ(make_run_counts(store, true, largest), 3);
    EXPECT_EQ(cells_of(store, 0, 2), (std::vector<std::int32_t>{2147483647, 2, 32767}));
    EXPECT_TRUE(same_tally(largest, store.raster_cells.get(), 3));
}
