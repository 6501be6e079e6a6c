#include "dir_walk.h"

#include "platform.h"
#include "search_config.h"

namespace {

struct walk_state {
    std::string pattern;     // the element in absolute form, ending in "/"
    std::string work_path;   // the directory reached so far, ending in "/"
    bool current_dir = false;
    // The directories from the root down to work_path: one of them met again below
    // (a symbolic link pointing back up) is not entered, so a walk always ends.
    std::vector<file_identity> branch;
    found_list* found = nullptr;
};

bool on_branch(const walk_state& walk, const file_identity& id)
{
    for (const file_identity& d : walk.branch)
        if (d == id)
            return true;
    return false;
}

void walk_from(walk_state& walk, std::size_t pos);

// Goes one level down into the subdirectory and walks on from pos of the pattern.
void enter(walk_state& walk, const subdirectory& sub, std::size_t pos)
{
    // Names beginning with "." are never entered: "." and "..", and what the user
    // keeps out of sight.
    if (sub.name.empty() || sub.name[0] == '.' || on_branch(walk, sub.id))
        return;
    std::size_t length = walk.work_path.size();
    walk.work_path += sub.name;
    walk.work_path += dir_separator;
    walk.branch.push_back(sub.id);
    walk_from(walk, pos);
    walk.branch.pop_back();
    walk.work_path.resize(length);
}

bool has_wildcard(std::string_view component)
{
    return component.find_first_of("*?") != std::string_view::npos;
}

// pos is the index of a "/" in the pattern; work_path is what the pattern up to pos
// has matched.
void walk_from(walk_state& walk, std::size_t pos)
{
    if (walk.work_path.size() >= max_work_path)
        return;
    const std::string& pattern = walk.pattern;
    if (pos == pattern.size() - 1) {
        // The whole pattern is matched.
        if (walk.found->paths.insert(walk.work_path).second)
            walk.found->dirs.push_back({walk.work_path, walk.current_dir});
        return;
    }
    std::size_t start = pos + 1;
    std::size_t end = pattern.find(dir_separator, start);
    if (end == std::string::npos)
        return;

    if (end == start) {
        // "//": the directory itself, then every directory below it, each before its
        // own subdirectories. Walking on from pos one level down applies the same
        // "//" again there.
        walk_from(walk, end);
        for (const subdirectory& sub : list_subdirectories(walk.work_path, "*"))
            enter(walk, sub, pos);
        return;
    }

    std::string_view component = std::string_view(pattern).substr(start, end - start);
    if (has_wildcard(component)) {
        for (const subdirectory& sub : list_subdirectories(walk.work_path, component))
            enter(walk, sub, end);
    } else {
        // A plain name needs no listing: the directory either is there or is not.
        subdirectory sub{std::string(component), {}};
        if (directory_identity(walk.work_path + sub.name, sub.id))
            enter(walk, sub, end);
    }
}

} // namespace

void walk_dirs(found_list& found, const search_state& search, const std::string& path_element)
{
    // A second expansion changes an element only when root_dir or temp_dir itself
    // begins with "~" or "%".
    std::string element = expand_prefix(search, path_element);
    append_backslash(element);

    walk_state walk;
    walk.current_dir = element == "./";
    walk.pattern = expand_path(element);
    walk.work_path = std::string(1, dir_separator);
    walk.found = &found;
    file_identity root;
    if (!directory_identity(walk.work_path, root))
        return;
    walk.branch.push_back(root);
    walk_from(walk, 0);
}
