#include "platform.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>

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
