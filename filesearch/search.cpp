/*
 * Builds the TFM search once per run, and opens a TFM file through it.
 */
#include "search.h"

#include "dir_cache.h"
#include "dir_walk.h"
#include "platform.h"
#include "search_config.h"

void search_setup(search_state& search, std::string_view argv0)
{
    allocate_dir_cache(search);
    set_program_names(search, program_path(argv0));

    // Settings are layered weakest first: defaults, then texmf.cnf, then the environment. Only
    // after that are the root and temporary directories fixed.
    search_settings settings = default_settings(search);
    read_configuration(settings, search);
    environment_over_configuration(settings, search.prog_name);
    settle_root_and_temp(search, settings);

    found_list found;
    // Each element of the TFM path is walked in path order, and the directories found fill the
    // cache.
    for (const std::string& element :
         tfm_path_elements(search, tfm_env_level(search.prog_name), settings.tfm_fonts.value))
        walk_dirs(found, search, element);
    store_dir_cache(search, found);
}

void open_tfm_file(file_names& names, const search_state& search, word_file& tfm)
{
    names.cur_name = names.in_name + ".tfm";
    assign_file(tfm, find_tfm(search, names.cur_name));
    if (!open_read(tfm))
        abort_not_found(names);
}
