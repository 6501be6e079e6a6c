/*
 * Takes the run list and the stretch store with non-throwing new; a false result stands for too
 * little memory.
 */
#include "run_list.h"

#include <new>

bool allocate_run_list(run_list& list)
{
    list.entries.reset(new (std::nothrow) std::int32_t[max_raster_runs]);
    list.count = 0;
    return list.entries != nullptr;
}

bool allocate_raster_rows(raster_rows& store)
{
    // Each array is taken only while absent, so later wide rasters reuse the first ones.
    if (store.ends == nullptr)
        store.ends.reset(new (std::nothrow) std::int32_t[max_stretch_ends]);
    if (store.steps == nullptr)
        store.steps.reset(new (std::nothrow) raster_step[max_raster_steps]);
    if (store.columns == nullptr)
        store.columns.reset(new (std::nothrow) std::uint64_t[stretch_column_words]);
    return store.ends != nullptr && store.steps != nullptr && store.columns != nullptr;
}
