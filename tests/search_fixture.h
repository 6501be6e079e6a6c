// Shared by the search tests: small directory trees under a short temporary path
// (a search path component longer than 12 characters finds nothing, so the usual
// temporary directory names would hide the tree), and environment variables and a
// working directory that are put back when the test ends.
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
    std::string root;  // "/tmp/srchXXXXXX", without a trailing "/"

    tree()
    {
        std::string pattern = "/tmp/srchXXXXXX";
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

} // namespace search_test
