#include "font_run.h"

run_outcome run_on_files(const std::string& program, const std::map<std::string, std::string>& files,
                         const std::vector<std::string>& args, const std::string& out_name,
                         const std::string& input, const std::vector<std::string>& env,
                         const run_limits& limits)
{
    temp_dir dir;
    for (const auto& [name, bytes] : files)
        write_file(dir / name, bytes);
    run_outcome o;
    o.run = run_program(program, args, dir.path, input, env, limits);
    o.lines = split_lines(o.run.output);
    o.out_exists = file_exists(dir / out_name);
    if (o.out_exists)
        o.out_file = read_file(dir / out_name);
    return o;
}
