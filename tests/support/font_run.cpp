/*
 * Runs a program under test on named files in a fresh temporary directory, reports what it printed
 * and what it left behind, and checks a directory against the files written there. run_on_files
 * chains write_files, run_program and the reads, and reads the output file only if it exists.
 * changes_in takes the same name-to-bytes map that write_files wrote.
 */
#include "font_run.h"

#include <filesystem>

run_outcome run_on_files(const std::string& program, const std::map<std::string, std::string>& files,
                         const std::vector<std::string>& args, const std::string& out_name,
                         const std::string& input, const std::vector<std::string>& env,
                         const run_limits& limits)
{
    temp_dir dir;
    write_files(dir.path, files);
    run_outcome o;
    o.run = run_program(program, args, dir.path, input, env, limits);
    o.lines = split_lines(o.run.output);
    o.out_exists = file_exists(dir / out_name);
    if (o.out_exists)
        o.out_file = read_file(dir / out_name);
    return o;
}

void write_files(const std::string& dir, const std::map<std::string, std::string>& files)
{
    for (const auto& [name, bytes] : files)
        write_file(dir + "/" + name, bytes);
}

std::string changes_in(const std::string& dir, const std::map<std::string, std::string>& files,
                       const std::set<std::string>& others)
{
    std::string changes;
    for (const auto& [name, bytes] : files)
        if (!file_exists(dir + "/" + name) || read_file(dir + "/" + name) != bytes)
            changes += name + " changed; ";
    // Only the directory's top level is listed.
    for (const auto& entry : std::filesystem::directory_iterator(dir)) {
        const std::string name = entry.path().filename().string();
        if (files.count(name) == 0 && others.count(name) == 0)
            changes += name + " made; ";
    }
    return changes;
}

std::vector<std::string> font_test::progress_lines(const std::vector<int>& codes)
{
    std::vector<std::string> lines;
    std::string line;
    for (std::size_t k = 0; k < codes.size(); ++k) {
        // Before the ninth, seventeenth and later codes, the full line is closed with an extra
        // space. With codes 1 to 9 the lines are "[1] ... [8]  " and "[9]  ".
        if (k > 0 && k % 8 == 0) {
            lines.push_back(line + " ");
            line.clear();
        }
        line += "[" + std::to_string(codes[k]) + "] ";
    }
    // The last line is always pushed, so empty codes still give one line holding a single space.
    lines.push_back(line + " ");
    return lines;
}
