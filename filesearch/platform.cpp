#include "platform.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>

path_parts split_path(std::string_view path)
{
    path_parts parts;
    std::size_t slash = path.rfind(dir_separator);
    std::size_t rest = slash == std::string_view::npos ? 0 : slash + 1;
    parts.dir = std::string(path.substr(0, rest));
    std::size_t dot = path.find('.', rest);
    if (dot == std::string_view::npos) {
        parts.name = std::string(path.substr(rest));
    } else {
        parts.name = std::string(path.substr(rest, dot - rest));
        parts.ext = std::string(path.substr(dot));
    }
    return parts;
}

std::string get_env(std::string_view name)
{
    constexpr std::size_t max_env_name = 31;
    constexpr std::size_t max_env_value = 255;
    std::string upper(name.substr(0, max_env_name));
    for (char& c : upper)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    const char* value = std::getenv(upper.c_str());
    if (value == nullptr)
        return {};
    return std::string(value).substr(0, max_env_value);
}

std::string program_path(std::string_view argv0)
{
    std::string buf(4096, '\0');
    ssize_t n = ::readlink("/proc/self/exe", buf.data(), buf.size());
    if (n > 0 && static_cast<std::size_t>(n) < buf.size()) {
        buf.resize(static_cast<std::size_t>(n));
        return buf;
    }
    return std::string(argv0);
}

bool is_regular_file(const std::string& path)
{
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

namespace {

file_identity identity_of(const struct stat& st)
{
    return {static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino)};
}

std::string current_directory()
{
    std::string buf(256, '\0');
    for (;;) {
        if (::getcwd(buf.data(), buf.size()) != nullptr) {
            buf.resize(std::strlen(buf.c_str()));
            return buf;
        }
        if (errno != ERANGE)
            return "/";  // the working directory is gone: the root is all that is left
        buf.resize(buf.size() * 2);
    }
}

} // namespace

std::string expand_path(std::string_view path)
{
    std::string full;
    if (path.empty() || path[0] != dir_separator) {
        full = current_directory();
        if (full.empty() || full.back() != dir_separator)
            full += dir_separator;
    }
    full += path;

    // The components after the root; the one after a trailing "/" is empty and keeps
    // that "/" when the path is put together again.
    std::vector<std::string_view> parts;
    std::string_view rest(full);
    std::size_t start = 1;
    for (;;) {
        std::size_t slash = rest.find(dir_separator, start);
        std::string_view component =
            rest.substr(start, slash == std::string_view::npos ? std::string_view::npos : slash - start);
        if (component == "..") {
            if (!parts.empty())
                parts.pop_back();
        } else if (component != ".") {
            parts.push_back(component);
        }
        if (slash == std::string_view::npos)
            break;
        start = slash + 1;
    }

    std::string result(1, dir_separator);
    for (std::size_t k = 0; k < parts.size(); ++k) {
        if (k > 0)
            result += dir_separator;
        result += parts[k];
    }
    return result;
}

bool directory_identity(const std::string& path, file_identity& id)
{
    struct stat st;
    if (::stat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
        return false;
    id = identity_of(st);
    return true;
}

bool wildcard_match(std::string_view pattern, std::string_view name)
{
    std::size_t p = 0, n = 0;
    std::size_t star = std::string_view::npos;  // the last "*" seen
    std::size_t resume = 0;                      // where that "*" takes one more character
    while (n < name.size()) {
        if (p < pattern.size() && pattern[p] == '*') {
            star = p++;
            resume = n;
        } else if (p < pattern.size() && (pattern[p] == '?' || pattern[p] == name[n])) {
            ++p;
            ++n;
        } else if (star != std::string_view::npos) {
            p = star + 1;
            n = ++resume;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == '*')
        ++p;
    return p == pattern.size();
}

std::vector<subdirectory> list_subdirectories(const std::string& dir, std::string_view pattern)
{
    std::vector<subdirectory> found;
    DIR* listing = ::opendir(dir.c_str());
    if (listing == nullptr)
        return found;

    std::vector<std::string> names;
    while (const dirent* entry = ::readdir(listing)) {
        // An entry the file system already knows to be neither a directory nor a
        // link cannot lead anywhere; the others are examined below.
        if (entry->d_type != DT_UNKNOWN && entry->d_type != DT_DIR && entry->d_type != DT_LNK)
            continue;
        if (wildcard_match(pattern, entry->d_name))
            names.emplace_back(entry->d_name);
    }
    std::sort(names.begin(), names.end());

    int dir_fd = ::dirfd(listing);
    for (std::string& name : names) {
        struct stat st;
        if (::fstatat(dir_fd, name.c_str(), &st, 0) != 0 || !S_ISDIR(st.st_mode))
            continue;
        found.push_back({std::move(name), identity_of(st)});
    }
    ::closedir(listing);
    return found;
}

host_file open_existing(const std::string& path)
{
    int fd;
    do
        fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    while (fd < 0 && errno == EINTR);
    return fd;
}

host_file create_file(const std::string& path, std::span<const file_identity> keep)
{
    // Opened without truncating first: only a file that is none of those to keep is
    // emptied, and no name can change its file between the test and the truncation.
    int fd;
    do
        fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0666);
    while (fd < 0 && errno == EINTR);
    if (fd < 0)
        return no_host_file;
    struct stat st;
    if (::fstat(fd, &st) != 0 ||
        std::find(keep.begin(), keep.end(), identity_of(st)) != keep.end()) {
        ::close(fd);
        return no_host_file;
    }
    // Only an ordinary file has a length to cut, as with O_TRUNC: a device or a pipe
    // is written as it is.
    if (S_ISREG(st.st_mode)) {
        int done;
        do
            done = ::ftruncate(fd, 0);
        while (done != 0 && errno == EINTR);
        if (done != 0) {
            ::close(fd);
            return no_host_file;
        }
    }
    return fd;
}

namespace {

// Reads until size bytes are in or the file ends: from the file's own position, or,
// when at is not negative, from byte at on (the file's position is then left alone).
bool read_into(host_file f, std::int64_t at, std::uint8_t* data, std::size_t size,
               std::size_t& got)
{
    got = 0;
    while (got < size) {
        ssize_t n = at < 0 ? ::read(f, data + got, size - got)
                           : ::pread(f, data + got, size - got, static_cast<off_t>(at) +
                                                                   static_cast<off_t>(got));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        if (n == 0)
            break;
        got += static_cast<std::size_t>(n);
    }
    return true;
}

} // namespace

bool read_bytes(host_file f, std::uint8_t* data, std::size_t size, std::size_t& got)
{
    return read_into(f, -1, data, size, got);
}

// After a short or failed first read, the bytes are read again from the start, the
// usual way.
bool read_bytes_at_again(host_file f, std::uint64_t position, std::uint8_t* data,
                         std::size_t size, std::size_t& got)
{
    return read_into(f, static_cast<std::int64_t>(position), data, size, got);
}

bool write_bytes(host_file f, const std::uint8_t* data, std::size_t size)
{
    std::size_t done = 0;
    while (done < size) {
        ssize_t n = ::write(f, data + done, size - done);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        done += static_cast<std::size_t>(n);
    }
    return true;
}

void close_host_file(host_file f)
{
    if (f != no_host_file)
        ::close(f);
}

file_identity host_file_identity(host_file f)
{
    struct stat st;
    return ::fstat(f, &st) == 0 ? identity_of(st) : file_identity{};
}

int io_error_number()
{
    return errno != 0 ? errno : EIO;
}

std::string io_error_reason(int error_number)
{
    return std::strerror(error_number);
}

void ignore_broken_pipes()
{
    std::signal(SIGPIPE, SIG_IGN);
}
