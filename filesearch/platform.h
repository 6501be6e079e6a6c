// The host layer: the few operations the file search unit needs from the operating
// system. No other code of the toolset knows that it runs on a POSIX system.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

inline constexpr char dir_separator = '/';

struct path_parts {
    std::string dir;   // up to and including the last "/", or empty
    std::string name;  // up to the first "." of the rest
    std::string ext;   // from that "." on, the dot included
};

// Splits a file name into directory, name and extension. Nothing is cut: on this
// host a shortened name would name another file.
path_parts split_path(std::string_view path);

// The value of an environment variable, looked up in upper case (ASCII letters) with
// the name cut to 31 characters; the value is cut to 255; empty when not set.
std::string get_env(std::string_view name);

// The path of the running program: the executable as the system reports it, else
// the program's argument 0.
std::string program_path(std::string_view argv0);

// True when the path names an ordinary file (after following symbolic links).
bool is_regular_file(const std::string& path);

// The absolute form of a path, worked out from the text alone: a relative path gets
// the current working directory in front, "." components are dropped, ".." drops the
// component before it (never the root). Empty components ("//", which a search path
// element uses for "this directory and everything below") and a trailing "/" are kept.
// Symbolic links are not resolved and letter case is never changed.
std::string expand_path(std::string_view path);

// What makes a directory the same directory whatever path reached it.
struct dir_identity {
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
};

inline bool operator==(const dir_identity& a, const dir_identity& b)
{
    return a.device == b.device && a.inode == b.inode;
}

// True when the path names a directory (after following symbolic links); id then
// identifies it.
bool directory_identity(const std::string& path, dir_identity& id);

struct subdirectory {
    std::string name;
    dir_identity id;
};

// "*" matches any run of characters (also none), "?" exactly one; everything else
// matches only itself, with letter case significant.
bool wildcard_match(std::string_view pattern, std::string_view name);

// The entries of the directory dir (which ends in "/") whose names match the pattern
// and that are directories after following symbolic links, in byte order of their
// names, so that the result does not depend on the order the file system keeps.
// Empty when dir cannot be listed.
std::vector<subdirectory> list_subdirectories(const std::string& dir, std::string_view pattern);
