// Debian's TeX tools (pktype, tftopl, mf, gftopk) as independent judges of the fonts
// the tests build and the programs write.
#pragma once

#include <string>

#include "run_program.h"

// The path of the tool on PATH, or "" when it is not installed (tests then skip).
std::string tex_tool(const std::string& name);

// Runs the tool in cwd; the result of run_executable.
run_result run_tex_tool(const std::string& name, const std::vector<std::string>& args,
                        const std::string& cwd);
