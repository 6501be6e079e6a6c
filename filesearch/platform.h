// The host layer: the few operations the file search unit needs from the operating
// system. No other code of the toolset knows that it runs on a POSIX system.
#pragma once

#include <string>
#include <string_view>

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
