#include "dir_cache.h"

#include <algorithm>
#include <string_view>

#include "platform.h"
#include "program_stop.h"
#include "search_config.h"
#include "terminal.h"

void allocate_dir_cache(search_state& search)
{
    search.dir_cache.assign(dir_cache_size, 0);
    search.cache_index[0] = 0;
    search.cache_index[1] = 0;
}

void store_dir_cache(search_state& search, const found_list& found)
{
    if (search.dir_cache.size() < dir_cache_size)
        allocate_dir_cache(search);
    std::size_t fill = 0;
    for (const found_dir& dir : found.dirs) {
        // The current directory is kept as the empty entry, so a lookup tries the
        // name alone, wherever the program runs.
        std::string_view text = dir.current_dir ? std::string_view() : std::string_view(dir.path);
        if (fill + text.size() + 1 > dir_cache_size) {
            term_line("Directory cache size too small");
            term_flush();
            stop_program(exit_fatal);
        }
        // The walk keeps no path of max_work_path characters or more, so the length
        // fits its byte.
        search.dir_cache[fill] = static_cast<std::uint8_t>(text.size());
        std::copy(text.begin(), text.end(), search.dir_cache.begin() + static_cast<std::ptrdiff_t>(fill + 1));
        fill += text.size() + 1;
    }
    search.cache_index[0] = 0;
    search.cache_index[1] = static_cast<std::uint16_t>(fill);
    std::size_t used = (fill + dir_cache_granule - 1) / dir_cache_granule * dir_cache_granule;
    search.dir_cache.resize(used);
    search.dir_cache.shrink_to_fit();
}

std::string find_tfm(const search_state& search, const std::string& tfm_name)
{
    path_parts parts = split_path(expand_prefix(search, tfm_name));
    std::string name = parts.name + parts.ext;
    // A name beginning with "." is never found, as no such directory is ever entered.
    if (name.empty() || name[0] == '.')
        return std::string(no_tfm_path);
    if (!parts.dir.empty())
        return is_regular_file(parts.dir + name) ? parts.dir + name : std::string(no_tfm_path);

    // The current directory first, whatever the search path says.
    if (is_regular_file(name))
        return name;
    std::size_t k = search.cache_index[0];
    const std::size_t end = search.cache_index[1];
    std::string candidate;
    while (k < end) {
        std::size_t length = search.dir_cache[k];
        candidate.assign(search.dir_cache.begin() + static_cast<std::ptrdiff_t>(k + 1),
                         search.dir_cache.begin() + static_cast<std::ptrdiff_t>(k + 1 + length));
        candidate += name;
        if (is_regular_file(candidate))
            return candidate;
        k += length + 1;
    }
    return std::string(no_tfm_path);
}
