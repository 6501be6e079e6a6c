/*
 * Finds a TeX tool by searching the directories of PATH in order for an executable of that name,
 * and runs it in a given directory with no input and the default limits, throwing when the tool is
 * missing.
 */
#include "tex_tools.h"

#include <unistd.h>

#include <cstdlib>
#include <stdexcept>

std::string tex_tool(const std::string& name)
{
    const char* path = std::getenv("PATH");
    std::string dirs = path ? path : "/usr/bin:/bin";
    std::size_t start = 0;
    // Going on up to start == size keeps the entry after the last colon; empty entries, as between
    // two colons, are skipped.
    while (start <= dirs.size()) {
        std::size_t end = dirs.find(':', start);
        if (end == std::string::npos)
            end = dirs.size();
        std::string dir = dirs.substr(start, end - start);
        if (!dir.empty()) {
            std::string candidate = dir + "/" + name;
            if (::access(candidate.c_str(), X_OK) == 0)
                return candidate;
        }
        start = end + 1;
    }
    return "";
}

run_result run_tex_tool(const std::string& name, const std::vector<std::string>& args,
                        const std::string& cwd)
{
    std::string path = tex_tool(name);
    if (path.empty())
        throw std::runtime_error(name + " is not installed");
    return run_executable(path, args, cwd);
}
