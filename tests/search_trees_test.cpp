// The TFM search in real trees: directory names of any length, and Debian's TeX tree
// as the README's recipe uses it.
#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform.h"
#include "run_program.h"
#include "search.h"
#include "search_config.h"
#include "search_fixture.h"

using namespace search_test;

namespace {

// Lumbrel asked for the font name.pk, which is not there: the TFM file is looked for
// first, so the message tells whether the search found name.tfm.
std::string tfm_found_message(const std::string& name) { return "! File " + name + ".pk not found"; }
std::string tfm_lost_message(const std::string& name) { return "! File " + name + ".tfm not found"; }

std::string probe(const std::string& name, const std::vector<std::string>& env)
{
    temp_dir dir;
    run_result r = run_program("lumbrel", {name}, dir.path, "", lumbrel_env(env));
    std::vector<std::string> lines = split_lines(r.output);
    return lines.empty() ? "" : lines.back();
}

// Every TFM file of the tree, and how many directories below fonts/tfm it lies.
struct tfm_file {
    std::string name;   // without ".tfm"
    std::string path;
    int depth = 0;
};

std::vector<tfm_file> tfm_files(const std::string& texmf)
{
    const std::filesystem::path root = texmf + "/fonts/tfm";
    std::vector<tfm_file> files;
    for (const auto& e : std::filesystem::recursive_directory_iterator(root)) {
        if (!e.is_regular_file() || e.path().extension() != ".tfm")
            continue;
        tfm_file f;
        f.name = e.path().stem().string();
        f.path = e.path().string();
        const std::filesystem::path relative = std::filesystem::relative(e.path().parent_path(), root);
        f.depth = static_cast<int>(std::distance(relative.begin(), relative.end()));
        files.push_back(f);
    }
    return files;
}

// The whole search set-up, in-process, with these environment variables and nothing
// else set, run in an empty directory.
struct setup_in {
    tree work;
    search_state search;
    explicit setup_in(const std::vector<std::pair<std::string, std::string>>& vars)
    {
        set_program_names(search, program_path(""));
        std::string prog_upper = search.prog_name;
        for (char& c : prog_upper)
            c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        clean_env env({prog_upper});
        std::vector<std::unique_ptr<env_var>> set;
        for (const auto& [name, value] : vars)
            set.push_back(std::make_unique<env_var>(name, value));
        working_dir wd(work.root);
        search_setup(search, "");
    }
};

} // namespace

TEST(SearchTrees, ATfmFileUnderALongDirectoryNameIsFound)
{
    if (!lumbrel_built())
        GTEST_SKIP() << "lumbrel has not been built";
    tree t;
    const std::string thirty = "a_font_directory_of_30_letters";
    ASSERT_EQ(thirty.size(), 30u);
    t.dirs({thirty + "/tfm/public"});
    t.file(thirty + "/tfm/public/lost.tfm");
    for (const std::string& element :
         {t / thirty + "/tfm/public", t / thirty + "/tfm/*", t / thirty + "//", t / "a_font_*/tfm/public"}) {
        EXPECT_EQ(probe("lost", {"TFMFONTS=" + element}), tfm_found_message("lost")) << element;
    }
    EXPECT_EQ(probe("lost", {"TFMFONTS=" + (t / thirty)}), tfm_lost_message("lost"));
}

TEST(SearchTrees, DebianTexTreeThroughTheBuiltInPath)
{
    const std::string texmf = texmf_dist();
    if (texmf.empty())
        GTEST_SKIP() << "no texmf-dist tree with cmr10.tfm";
    // TEXMF alone: the built-in path ~fonts/tfm/*/* takes every directory exactly two
    // levels below fonts/tfm, where Debian keeps cm, ec and the rest; the AMS fonts lie
    // three levels down and are found only through "//".
    setup_in setup({{"TEXMF", texmf}});
    std::size_t two_levels = 0;
    for (const tfm_file& f : tfm_files(texmf)) {
        const std::string found = find_tfm(setup.search, f.name + ".tfm");
        if (f.depth == 2) {
            ++two_levels;
            EXPECT_EQ(std::filesystem::path(found).filename(), f.name + ".tfm") << f.path;
            EXPECT_TRUE(std::filesystem::exists(found)) << f.path;
        }
    }
    EXPECT_GT(two_levels, 100u);
    EXPECT_EQ(find_tfm(setup.search, "cmr10.tfm"), texmf + "/fonts/tfm/public/cm/cmr10.tfm");
}

TEST(SearchTrees, DebianTexTreeThroughDoubleSlash)
{
    const std::string texmf = texmf_dist();
    if (texmf.empty())
        GTEST_SKIP() << "no texmf-dist tree with cmr10.tfm";
    setup_in setup({{"TFMFONTS", texmf + "/fonts/tfm//"}});
    std::size_t files = 0;
    for (const tfm_file& f : tfm_files(texmf)) {
        ++files;
        const std::string found = find_tfm(setup.search, f.name + ".tfm");
        EXPECT_EQ(std::filesystem::path(found).filename(), f.name + ".tfm") << f.path;
        EXPECT_TRUE(std::filesystem::exists(found)) << f.path;
    }
    EXPECT_GT(files, 100u);
}

TEST(SearchTrees, DebianTexTreeEndToEnd)
{
    if (!lumbrel_built())
        GTEST_SKIP() << "lumbrel has not been built";
    const std::string texmf = texmf_dist();
    if (texmf.empty())
        GTEST_SKIP() << "no texmf-dist tree with cmr10.tfm";
    // One TFM file from every directory of the tree.
    std::vector<tfm_file> one_per_dir;
    for (const tfm_file& f : tfm_files(texmf)) {
        bool seen = false;
        for (const tfm_file& g : one_per_dir)
            seen = seen || std::filesystem::path(g.path).parent_path() ==
                               std::filesystem::path(f.path).parent_path();
        if (!seen)
            one_per_dir.push_back(f);
    }
    for (const tfm_file& f : one_per_dir) {
        EXPECT_EQ(probe(f.name, {"TFMFONTS=" + texmf + "/fonts/tfm//"}), tfm_found_message(f.name))
            << f.path;
        if (f.depth == 2) {
            EXPECT_EQ(probe(f.name, {"TEXMF=" + texmf}), tfm_found_message(f.name)) << f.path;
        }
    }

    // A whole conversion with nothing but TEXMF: the test font cmr10 at 300 dpi.
    const std::string fonts = test_fonts_dir();
    if (fonts.empty())
        return;
    temp_dir dir;
    write_file(dir / "cmr10.300pk", read_file(fonts + "/cmr10.300pk"));
    run_result r = run_program("lumbrel", {"cmr10.300pk"}, dir.path, "", lumbrel_env({"TEXMF=" + texmf}));
    EXPECT_EQ(r.exit_code, 0) << r.output;
    EXPECT_EQ(r.output.find("Bad"), std::string::npos) << r.output;
    EXPECT_TRUE(file_exists(dir / "cmr10.chr"));
}
