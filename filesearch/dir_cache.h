// The directory cache: every directory of the TFM search path, found once at start-up
// and packed into one block of dir_cache_size bytes as a length byte followed by the
// path (ending in "/"), or by nothing for the current directory. find_tfm reads it and
// never walks the tree again.
#pragma once

#include "dir_walk.h"
#include "search.h"

inline constexpr std::size_t dir_cache_size = 16384;
inline constexpr std::size_t dir_cache_granule = 16;

void allocate_dir_cache(search_state& search);

// Moves the found directories into the cache, in their order. When they do not fit,
// "Directory cache size too small" and the program stops with exit code 4.
void store_dir_cache(search_state& search, const found_list& found);
