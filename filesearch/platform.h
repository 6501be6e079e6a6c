// The host layer: the few operations the file search unit needs from the operating
// system. No other code of the toolset knows that it runs on a POSIX system.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <unistd.h>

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

// What makes a file or directory the same one whatever path reached it.
struct file_identity {
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
};

inline bool operator==(const file_identity& a, const file_identity& b)
{
    return a.device == b.device && a.inode == b.inode;
}

// True when the path names a directory (after following symbolic links); id then
// identifies it.
bool directory_identity(const std::string& path, file_identity& id);

struct subdirectory {
    std::string name;
    file_identity id;
};

// "*" matches any run of characters (also none), "?" exactly one; everything else
// matches only itself, with letter case significant.
bool wildcard_match(std::string_view pattern, std::string_view name);

// The entries of the directory dir (which ends in "/") whose names match the pattern
// and that are directories after following symbolic links, in byte order of their
// names, so that the result does not depend on the order the file system keeps.
// Empty when dir cannot be listed.
std::vector<subdirectory> list_subdirectories(const std::string& dir, std::string_view pattern);

// ---- Files

// An open file of the host; no_host_file when there is none.
using host_file = int;
inline constexpr host_file no_host_file = -1;

// Opens an existing file for reading; no_host_file when it cannot be opened.
host_file open_existing(const std::string& path);

// Creates the file for writing, or empties it when it exists, with mode 0666 less the
// umask. An existing file that is one of the files in keep (an input of the run) is
// left as it is and no_host_file returned, as when the file cannot be created.
host_file create_file(const std::string& path, std::span<const file_identity> keep = {});

// Reads until size bytes are in, or the file ends; got says how many. False on an
// error, with the system's reason left for io_error_reason.
bool read_bytes(host_file f, std::uint8_t* data, std::size_t size, std::size_t& got);

// The same from the given byte position of the file, which stays where it was.
// (Inline, the text files reading a block at a time with it: mostly all the bytes come
// in the first read, which is then all there is to do.)
bool read_bytes_at_again(host_file f, std::uint64_t position, std::uint8_t* data,
                         std::size_t size, std::size_t& got);
inline bool read_bytes_at(host_file f, std::uint64_t position, std::uint8_t* data,
                          std::size_t size, std::size_t& got)
{
    const ssize_t n = ::pread(f, data, size, static_cast<off_t>(position));
    if (n >= 0 && static_cast<std::size_t>(n) == size) {
        got = size;
        return true;
    }
    return read_bytes_at_again(f, position, data, size, got);
}

// Writes all size bytes; false on an error, the reason left for io_error_reason.
bool write_bytes(host_file f, const std::uint8_t* data, std::size_t size);

// Closes the file; an error on closing is ignored.
void close_host_file(host_file f);

// The identity of an open file.
file_identity host_file_identity(host_file f);

// The error number and the words for the last failed operation above (never 0).
int io_error_number();
std::string io_error_reason(int error_number);

// A write to a closed pipe fails like any other write instead of ending the program.
void ignore_broken_pipes();
