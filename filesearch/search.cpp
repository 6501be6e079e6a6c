#include "search.h"

#include "platform.h"

void search_setup(search_state& search, std::string_view argv0)
{
    search.prog_name = split_path(program_path(argv0)).name;
}

std::string find_tfm(const search_state&, const std::string& tfm_name)
{
    return is_regular_file(tfm_name) ? tfm_name : std::string("?");
}
