// Walking the elements of the TFM search path through the directory tree. A component
// may hold the wildcards "*" and "?"; an empty component ("//") stands for a directory
// together with every directory below it. Each directory found is kept once, in the
// order and the form in which it was first found.
#pragma once

#include <string>
#include <unordered_set>
#include <vector>

#include "search.h"

// A directory whose path (with its trailing "/") is this long or longer is not kept:
// every cached path must fit its length byte. A component of a search path element
// may have any length.
inline constexpr std::size_t max_work_path = 256;

struct found_dir {
    std::string path;   // absolute, ending in "/"
    bool current_dir;   // found through the element for the current directory
};

struct found_list {
    std::vector<found_dir> dirs;
    std::unordered_set<std::string> paths;  // the paths of dirs, to keep each once
};

// Adds the directories that one path element names to the found list.
void walk_dirs(found_list& found, const search_state& search, const std::string& path_element);
