// Shared by the search tests: small directory trees in a fresh temporary directory,
// and environment variables and a working directory that are put back when the test
// ends.
#pragma once

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "run_program.h"

namespace search_test {

struct tree {
    std::string root;  // the temporary directory, without a trailing "/"

    tree()
    {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "fonttools-search-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr)
            throw std::runtime_error("mkdtemp failed");
        root = pattern;
    }
    ~tree()
    {
        std::error_code ec;
        std::filesystem::remove_all(root, ec);
    }
    tree(const tree&) = delete;
    tree& operator=(const tree&) = delete;

    // root + "/" + relative
    std::string operator/(const std::string& relative) const { return root + "/" + relative; }

    // Makes the directories (with their parents), in the order given.
    void dirs(const std::vector<std::string>& relative) const
    {
        for (const std::string& r : relative)
            std::filesystem::create_directories(*this / r);
    }
    void file(const std::string& relative, const std::string& bytes = "x") const
    {
        write_file(*this / relative, bytes);
    }
    void link(const std::string& relative, const std::string& target) const
    {
        std::filesystem::create_symlink(target, *this / relative);
    }
};

// Sets (or, with nullopt, unsets) an environment variable for the life of the object.
struct env_var {
    std::string name;
    std::optional<std::string> old;

    env_var(std::string n, std::optional<std::string> value) : name(std::move(n))
    {
        if (const char* v = std::getenv(name.c_str()))
            old = v;
        if (value)
            ::setenv(name.c_str(), value->c_str(), 1);
        else
            ::unsetenv(name.c_str());
    }
    ~env_var()
    {
        if (old)
            ::setenv(name.c_str(), old->c_str(), 1);
        else
            ::unsetenv(name.c_str());
    }
    env_var(const env_var&) = delete;
    env_var& operator=(const env_var&) = delete;
};

// Every variable the search set-up reads, unset, plus the forms qualified with the
// program names the tests use.
struct clean_env {
    std::vector<std::unique_ptr<env_var>> vars;
    explicit clean_env(const std::vector<std::string>& prog_names = {})
    {
        for (const char* key : {"TEXMFCNF", "TFMFONTS", "TEMPFONTS", "TEXMF"}) {
            vars.push_back(std::make_unique<env_var>(key, std::nullopt));
            for (const std::string& p : prog_names)
                vars.push_back(std::make_unique<env_var>(std::string(key) + "." + p, std::nullopt));
        }
    }
};

// Works in dir for the life of the object.
struct working_dir {
    std::string old;
    explicit working_dir(const std::string& dir) : old(std::filesystem::current_path().string())
    {
        std::filesystem::current_path(dir);
    }
    ~working_dir()
    {
        std::error_code ec;
        std::filesystem::current_path(old, ec);
    }
    working_dir(const working_dir&) = delete;
    working_dir& operator=(const working_dir&) = delete;
};

// For the end-to-end tests with the Lumbrel binary, when it has been built.
inline bool lumbrel_built()
{
    return std::filesystem::exists(program_binary("lumbrel"));
}

// The environment of such a run: every variable the search reads unset, unless extra
// sets it ("NAME=value").
inline std::vector<std::string> lumbrel_env(std::vector<std::string> extra)
{
    for (const char* key : {"TEXMFCNF", "TFMFONTS", "TEMPFONTS", "TEXMF", "TFMFONTS.LUMBREL",
                            "TEMPFONTS.LUMBREL", "TEXMF.LUMBREL"}) {
        bool given = false;
        for (const std::string& e : extra)
            given = given || e.rfind(std::string(key) + "=", 0) == 0;
        if (!given)
            extra.push_back(key);
    }
    return extra;
}

// The texmf-dist tree of the installed TeX, or "" when there is none.
inline std::string texmf_dist()
{
    for (const char* dir : {"/usr/share/texlive/texmf-dist", "/usr/share/texmf-dist",
                            "/usr/local/share/texmf-dist"})
        if (std::filesystem::exists(std::string(dir) + "/fonts/tfm/public/cm/cmr10.tfm"))
            return dir;
    return {};
}

} // namespace search_test
