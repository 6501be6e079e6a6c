#include "run_list.h"

#include <new>

bool allocate_run_list(run_list& list)
{
    list.entries.reset(new (std::nothrow) std::int32_t[max_raster_runs]);
    list.count = 0;
    return list.entries != nullptr;
}
