// The dyn_f that the one-pass cost picks, against a plain cost for every dyn_f, and
// the nybbles actually written and read back for it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "packing_fixture.h"
#include "pk_format.h"

using namespace packing_test;

namespace {

constexpr std::int64_t huge = std::numeric_limits<std::int64_t>::max();

// The nybbles of a run count j for this dyn_f, straight from the ranges of the format.
std::int64_t count_nybbles(std::int64_t j, int dyn_f)
{
    if (j <= dyn_f)
        return 1;
    const std::int64_t two_nybbles = 208 - 15 * dyn_f;
    if (j <= two_nybbles)
        return 2;
    int digits = 0;
    for (std::int64_t v = j - two_nybbles + 15; v > 0; v /= 16)
        ++digits;
    return 2 * digits - 1;
}

std::int64_t list_nybbles(const std::vector<std::int32_t>& counts, int dyn_f)
{
    std::int64_t total = 0;
    for (std::int64_t e : counts)
        total += e == -1 ? 1 : e < 0 ? 1 + count_nybbles(-e, dyn_f) : count_nybbles(e, dyn_f);
    return total;
}

struct best_cost {
    int dyn_f = 0;
    std::int64_t nybbles = 0;
};

best_cost cheapest(const std::vector<std::int32_t>& counts)
{
    best_cost best{0, list_nybbles(counts, 0)};
    for (int f = 1; f <= 13; ++f) {
        std::int64_t n = list_nybbles(counts, f);
        if (n <= best.nybbles)
            best = {f, n};
    }
    return best;
}

// Reads back packed numbers with the readers' own decoding, counting the nybbles.
struct nybble_source {
    const std::string& bytes;
    std::size_t taken = 0;
    int next_nybble()
    {
        if (taken / 2 >= bytes.size())
            throw std::runtime_error("raster data ends early");
        unsigned char b = static_cast<unsigned char>(bytes[taken / 2]);
        return taken++ % 2 == 0 ? b >> 4 : b & 15;
    }
    [[noreturn]] void bad_repeat_count(pk_repeat_error) { throw std::runtime_error("repeat count"); }
};

// A list as a raster has it: runs of at least 1, a repeat count only before a run.
std::vector<std::int32_t> random_list(std::mt19937& rng)
{
    std::uniform_int_distribution<int> length(1, 40), kind(0, 9), small(1, 15), medium(14, 260);
    std::uniform_real_distribution<double> magnitude(0.0, std::log(2147483647.0));
    const auto value = [&](int k) -> std::int32_t {
        if (k < 4)
            return small(rng);
        if (k < 8)
            return medium(rng);
        return static_cast<std::int32_t>(std::min(2147483647.0, std::floor(std::exp(magnitude(rng)))));
    };
    std::vector<std::int32_t> list;
    for (int n = length(rng); n > 0; --n) {
        int k = kind(rng);
        if (k == 9)
            list.push_back(kind(rng) < 5 ? -1 : -std::max(2, value(kind(rng))));
        list.push_back(std::max(1, value(k)));
    }
    return list;
}

// The counts where some dyn_f moves a count from one size to the next.
std::vector<std::int32_t> boundary_counts()
{
    std::vector<std::int32_t> counts;
    for (std::int32_t j = 1; j <= 5000; ++j)
        counts.push_back(j);
    for (int f = 0; f <= 13; ++f)
        for (std::int64_t power = 256; power <= (std::int64_t{1} << 32); power *= 16)
            for (std::int64_t d = -2; d <= 2; ++d) {
                // j - (208 - 15 f) + 15 = power
                std::int64_t j = power + 193 - 15 * f + d;
                if (j <= 2147483647)
                    counts.push_back(static_cast<std::int32_t>(j));
            }
    counts.push_back(2147483647);
    return counts;
}

// Every dyn_f: the written nybbles are the plain cost and read back as the list.
void expect_written_as_costed(pk_sink& sink, const std::vector<std::int32_t>& list,
                              const std::string& what)
{
    std::vector<std::uint32_t> starts;
    for (int f = 0; f <= 13; ++f) {
        starts.push_back(file_position(sink.pk));
        write_packed_counts(sink.pk, list.data(), list.size(), f);
    }
    starts.push_back(file_position(sink.pk));
    const std::string bytes = sink.take();
    for (int f = 0; f <= 13; ++f) {
        const std::string raster = bytes.substr(starts[f], starts[f + 1] - starts[f]);
        nybble_source src{raster};
        std::vector<std::int32_t> back;
        while (back.size() < list.size()) {
            std::int32_t repeat = 0;
            std::int32_t run = pk_run_count(src, f, repeat);
            if (repeat != 0)
                back.push_back(-repeat);
            back.push_back(run);
        }
        ASSERT_EQ(back, list) << what << ", dyn_f " << f;
        ASSERT_EQ(static_cast<std::int64_t>(src.taken), list_nybbles(list, f)) << what << ", dyn_f " << f;
        ASSERT_EQ(raster.size(), (src.taken + 1) / 2) << what << ", dyn_f " << f;
    }
}

} // namespace

TEST(PackingCosts, EveryCountAloneGetsTheCheapestDynF)
{
    for (std::int32_t j : boundary_counts()) {
        for (const std::vector<std::int32_t>& list :
             {std::vector<std::int32_t>{j}, std::vector<std::int32_t>{-j, 1}}) {
            best_cost best = cheapest(list);
            pk_raster_encoding e = choose_encoding(list.data(), list.size(), huge, huge,
                                                   pk_tie::packed_wins);
            ASSERT_EQ(e.dyn_f, best.dyn_f) << "count " << list[0];
            ASSERT_EQ(e.raster_size, (best.nybbles + 1) / 2) << "count " << list[0];
        }
    }
}

TEST(PackingCosts, RandomListsCostWhatIsWritten)
{
    std::mt19937 rng(20240611);
    pk_sink sink;
    for (int trial = 0; trial < 2000; ++trial) {
        const std::vector<std::int32_t> list = random_list(rng);
        const std::string what = "list " + std::to_string(trial);
        best_cost best = cheapest(list);
        pk_raster_encoding e = choose_encoding(list.data(), list.size(), huge, huge,
                                               pk_tie::packed_wins);
        ASSERT_EQ(e.dyn_f, best.dyn_f) << what;
        ASSERT_EQ(e.raster_size, (best.nybbles + 1) / 2) << what;

        expect_written_as_costed(sink, list, what);
        if (HasFatalFailure())
            return;
    }
}

// Counts below and above 1024 side by side in either order, and after repeat counts
// of every size, written in one list.
TEST(PackingCosts, ListsOfEveryCountSizeAreWrittenAsCosted)
{
    pk_sink sink;
    std::vector<std::int32_t> list;
    for (std::int32_t j = 1; j <= 1100; ++j) {
        if (j % 5 == 0)
            list.push_back(j % 35 == 0 ? -1 : -(j - 3));
        list.push_back(j);
    }
    expect_written_as_costed(sink, list, "counts to 1100");
    expect_written_as_costed(sink, boundary_counts(), "boundary counts");
}
