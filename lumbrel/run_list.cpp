#include "run_list.h"

#include <new>

bool allocate_run_list(run_list& list)
{
    list.entries.reset(new (std::nothrow) std::int32_t[max_raster_runs]);
    list.count = 0;
    return list.entries != nullptr;
}

bool reserve_raster_rows(raster_rows& store, std::int64_t height, std::int64_t stride)
{
    if (height <= 0 || stride <= 0 ||
        height + 1 > static_cast<std::int64_t>(max_raster_words) / stride)
        return false;
    const std::size_t words = static_cast<std::size_t>((height + 1) * stride) + raster_words_after;
    if (words > store.bit_words) {
        // Zeroed when taken: the words past a row that a strip reads hold values.
        store.bits.reset(new (std::nothrow) std::uint64_t[words]());
        store.bit_words = store.bits != nullptr ? words : 0;
    }
    const std::size_t steps = static_cast<std::size_t>(height);
    if (steps > store.step_count) {
        store.steps.reset(new (std::nothrow) raster_step[steps]);
        store.step_count = store.steps != nullptr ? steps : 0;
    }
    return store.bit_words >= words && store.step_count >= steps;
}
