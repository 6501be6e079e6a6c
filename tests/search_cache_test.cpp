// The directory cache and the TFM lookup: what is stored, the 16384-byte budget, the
// order in which find_tfm tries places, the whole set-up, and the same seen from a
// real Lumbrel run.
#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <filesystem>

#include "dir_cache.h"
#include "pk_builder.h"
#include "platform.h"
#include "program_stop.h"
#include "search_config.h"
#include "search_fixture.h"
#include "terminal.h"

using namespace search_test;

namespace {

// The cache entries in order; the current directory as "".
std::vector<std::string> cache_entries(const search_state& search)
{
    std::vector<std::string> entries;
    std::size_t k = search.cache_index[0];
    while (k < search.cache_index[1]) {
        std::size_t length = search.dir_cache[k];
        entries.emplace_back(search.dir_cache.begin() + static_cast<std::ptrdiff_t>(k + 1),
                             search.dir_cache.begin() + static_cast<std::ptrdiff_t>(k + 1 + length));
        k += length + 1;
    }
    return entries;
}

found_list found_of(const std::vector<found_dir>& dirs)
{
    found_list found;
    for (const found_dir& d : dirs) {
        found.dirs.push_back(d);
        found.paths.insert(d.path);
    }
    return found;
}

// Runs store_dir_cache with the terminal going to a temporary file; the exit code of
// a stop (or -1) and what was printed.
struct store_outcome {
    int exit_code = -1;
    std::string output;
};

store_outcome store_capturing(search_state& search, const found_list& found)
{
    store_outcome outcome;
    std::FILE* out = std::tmpfile();
    console.out = out;
    try {
        store_dir_cache(search, found);
    } catch (const program_stop& stop) {
        outcome.exit_code = stop.exit_code;
    }
    console.out = stdout;
    std::rewind(out);
    int c;
    while ((c = std::fgetc(out)) != EOF)
        outcome.output.push_back(static_cast<char>(c));
    std::fclose(out);
    return outcome;
}

// 64 entries of 255 characters fill the cache to the byte.
std::vector<found_dir> full_cache_dirs()
{
    std::vector<found_dir> dirs;
    for (int i = 0; i < 64; ++i) {
        std::string path = "/" + std::to_string(1000 + i) + std::string(249, 'p') + "/";
        dirs.push_back({path, false});
    }
    return dirs;
}

} // namespace

TEST(SearchCache, EntriesArePackedWithLengthBytes)
{
    search_state search;
    allocate_dir_cache(search);
    store_outcome r = store_capturing(search, found_of({{"/work/", true}, {"/a/b/", false}}));
    EXPECT_EQ(r.exit_code, -1);
    EXPECT_EQ(r.output, "");
    const std::vector<std::uint8_t> expected = {0, 5, '/', 'a', '/', 'b', '/'};
    ASSERT_GE(search.dir_cache.size(), expected.size());
    EXPECT_TRUE(std::equal(expected.begin(), expected.end(), search.dir_cache.begin()));
    EXPECT_EQ(search.cache_index[0], 0);
    EXPECT_EQ(search.cache_index[1], 7);
    EXPECT_EQ(search.dir_cache.size(), 16u);  // the rest goes back to the heap
}

TEST(SearchCache, ExactlyFullIsAcceptedOneMoreByteStops)
{
    std::vector<found_dir> dirs = full_cache_dirs();
    {
        search_state search;
        allocate_dir_cache(search);
        store_outcome r = store_capturing(search, found_of(dirs));
        EXPECT_EQ(r.exit_code, -1);
        EXPECT_EQ(r.output, "");
        EXPECT_EQ(search.cache_index[1], 16384);
        EXPECT_EQ(cache_entries(search).size(), 64u);
    }
    dirs.push_back({"/work/", true});  // the current directory: one byte more
    search_state search;
    allocate_dir_cache(search);
    store_outcome r = store_capturing(search, found_of(dirs));
    EXPECT_EQ(r.exit_code, 4);
    EXPECT_EQ(r.output, "Directory cache size too small\n");
}

TEST(SearchCache, FindTfmTriesCurrentDirectoryThenCacheInOrder)
{
    tree t;
    t.dirs({"one", "two", "work/sub", "work/y.tfm"});
    search_state search;
    search.root_dir = t.root + "/";
    search.temp_dir = t / "two/";
    allocate_dir_cache(search);
    store_dir_cache(search, found_of({{t / "one/", false}, {t / "two/", false}}));
    working_dir wd(t / "work");

    EXPECT_EQ(find_tfm(search, "x.tfm"), no_tfm_path);
    t.file("two/x.tfm");
    EXPECT_EQ(find_tfm(search, "x.tfm"), t / "two/x.tfm");
    t.file("one/x.tfm");
    EXPECT_EQ(find_tfm(search, "x.tfm"), t / "one/x.tfm");
    t.file("work/x.tfm");
    EXPECT_EQ(find_tfm(search, "x.tfm"), "x.tfm");

    // Only ordinary files count, and names beginning with "." are never found.
    t.file("two/y.tfm");
    EXPECT_EQ(find_tfm(search, "y.tfm"), t / "two/y.tfm");
    t.file("work/.z.tfm");
    t.file("one/.z.tfm");
    EXPECT_EQ(find_tfm(search, ".z.tfm"), no_tfm_path);

    // A name with a directory is looked for there only; prefixes are expanded.
    EXPECT_EQ(find_tfm(search, "sub/x.tfm"), no_tfm_path);
    t.file("work/sub/x.tfm");
    EXPECT_EQ(find_tfm(search, "sub/x.tfm"), "sub/x.tfm");
    EXPECT_EQ(find_tfm(search, "~one/x.tfm"), t / "one/x.tfm");
    EXPECT_EQ(find_tfm(search, "%x.tfm"), t / "two/x.tfm");
    EXPECT_EQ(find_tfm(search, "%y.tfm"), t / "two/y.tfm");
    EXPECT_EQ(find_tfm(search, "~z.tfm"), no_tfm_path);
}

TEST(SearchCache, NotFoundCannotBeOpenedEvenBesideAFileNamedQuestionMark)
{
    tree t;
    t.file("?", "not a TFM file");
    working_dir wd(t.root);
    search_state search;
    allocate_dir_cache(search);
    store_dir_cache(search, found_list{});
    std::string path = find_tfm(search, "none.tfm");
    EXPECT_FALSE(std::filesystem::exists(path));
}

TEST(SearchSetup, WholeSetUpFromEnvironmentAndConfiguration)
{
    search_state search;
    set_program_names(search, program_path(""));  // this test program's name, cut to 8
    std::string prog_upper = search.prog_name;
    for (char& c : prog_upper)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    clean_env env({prog_upper});

    tree t;
    t.dirs({"cnf", "work", "root/fonts/tfm/pub/cm", "root/fonts/tfm/one", "root/tmp/tfm/a/b",
            "more/deep"});
    t.file("root/fonts/tfm/pub/cm/cmx.tfm");
    t.file("more/deep/z.tfm");
    t.file("cnf/texmf.cnf", "% the search of the tests\nTFMfonts=;" + (t / "more//") +
                                "\ntempfonts=~tmp\nTeXMF=/not/this/one\n");
    env_var cnf("TEXMFCNF", t / "cnf");
    env_var root("TEXMF", t / "root");
    working_dir wd(t / "work");

    search_setup(search, "");
    EXPECT_EQ(search.root_dir, t / "root/");
    EXPECT_EQ(search.temp_dir, t / "root/tmp/");
    EXPECT_EQ(cache_entries(search),
              (std::vector<std::string>{"", t / "root/fonts/tfm/pub/cm/", t / "root/tmp/tfm/a/b/",
                                        t / "more/", t / "more/deep/"}));
    EXPECT_EQ(find_tfm(search, "cmx.tfm"), t / "root/fonts/tfm/pub/cm/cmx.tfm");
    EXPECT_EQ(find_tfm(search, "z.tfm"), t / "more/deep/z.tfm");

    // The environment's path without an empty element replaces all of it.
    env_var tfm("TFMFONTS", t / "root/fonts/tfm/*");
    search_state again;
    search_setup(again, "");
    EXPECT_EQ(cache_entries(again),
              (std::vector<std::string>{t / "root/fonts/tfm/one/", t / "root/fonts/tfm/pub/"}));
    EXPECT_EQ(find_tfm(again, "cmx.tfm"), no_tfm_path);
}

// End-to-end: the Lumbrel binary, when it has been built.

namespace {

std::uint32_t be_word(const std::string& bytes, std::size_t at)
{
    std::uint32_t w = 0;
    for (std::size_t k = 0; k < 4; ++k)
        w = (w << 8) | static_cast<unsigned char>(bytes[at + k]);
    return w;
}

} // namespace

TEST(SearchLumbrel, CacheLimitStopsBeforeTheBanner)
{
    if (!lumbrel_built())
        GTEST_SKIP() << "lumbrel has not been built";
    tree t;
    t.dirs({"work", "c"});
    // Directories under c whose entries (length byte, path, "/") fill the cache
    // exactly: names of 12 characters, some of 11 to come out even.
    const std::size_t base = (t / "c/").size() + 2;
    const std::size_t per = base + 12;
    const std::size_t n = (dir_cache_size + per - 1) / per;
    const std::size_t shorter = n * per - dir_cache_size;
    ASSERT_LE(shorter, n);
    for (std::size_t i = 0; i < n; ++i) {
        std::string digits = std::to_string(i);
        std::size_t width = i < shorter ? 10 : 11;
        t.dirs({"c/d" + std::string(width - digits.size(), '0') + digits});
    }

    run_result fits = run_program("lumbrel", {}, t / "work", "",
                                  lumbrel_env({"TFMFONTS=" + (t / "c/*")}));
    EXPECT_EQ(fits.exit_code, 0) << fits.output;
    EXPECT_EQ(fits.output.find("Directory cache size too small"), std::string::npos);

    // The current directory as well: its empty entry is the one byte too many.
    run_result over = run_program("lumbrel", {}, t / "work", "",
                                  lumbrel_env({"TFMFONTS=" + (t / "c/*") + ";."}));
    EXPECT_EQ(over.exit_code, 4);
    EXPECT_EQ(over.output, "Directory cache size too small\n");
}

TEST(SearchLumbrel, FindsTheTfmFileInTheTexTreeFromAnyDirectory)
{
    if (!lumbrel_built())
        GTEST_SKIP() << "lumbrel has not been built";
    const std::string texmf = texmf_dist();
    if (texmf.empty())
        GTEST_SKIP() << "no texmf-dist tree with cmr10.tfm";
    const std::string tfm = read_file(texmf + "/fonts/tfm/public/cm/cmr10.tfm");
    ASSERT_GE(tfm.size(), 32u);

    tree t;
    t.dirs({"fonts", "run/a/b"});
    // cmr10 as a PK font without characters, agreeing with the TFM file in checksum
    // and design size: a run that needs nothing but the TFM file.
    std::string pk = pk_preamble("", static_cast<std::int32_t>(be_word(tfm, 28)),
                                 static_cast<std::int32_t>(be_word(tfm, 24)), 272046, 272046);
    pk += pk_postamble(pk.size());
    t.file("fonts/cmr10.pk", pk);
    const std::string pk_path = t / "fonts/cmr10.pk";

    for (const std::string& cwd : {t / "run", t / "run/a/b", std::string("/")}) {
        // The CHR file goes to the current directory unless named elsewhere.
        std::string out_arg = cwd == "/" ? t / "run/root.chr" : "";
        std::vector<std::string> args = {pk_path};
        if (!out_arg.empty())
            args.push_back(out_arg);
        run_result r = run_program("lumbrel", args, cwd, "", lumbrel_env({"TEXMF=" + texmf}));
        EXPECT_EQ(r.output.find("not found"), std::string::npos) << cwd << "\n" << r.output;
        EXPECT_EQ(r.output.find("bad TFM file"), std::string::npos) << cwd << "\n" << r.output;
        EXPECT_EQ(r.exit_code, 0) << cwd << "\n" << r.output;
    }

    // Without the tree the file is not found: it is the search that found it.
    run_result lost = run_program("lumbrel", {pk_path}, t / "run", "", lumbrel_env({}));
    EXPECT_NE(lost.output.find("! File cmr10.tfm not found"), std::string::npos) << lost.output;
    EXPECT_EQ(lost.exit_code, 4);

    // A TFM file in the current directory is taken before the tree's: this one is bad.
    t.file("run/cmr10.tfm", "");
    run_result local = run_program("lumbrel", {pk_path}, t / "run", "",
                                   lumbrel_env({"TEXMF=" + texmf}));
    EXPECT_NE(local.output.find("bad TFM file"), std::string::npos) << local.output;
    EXPECT_EQ(local.exit_code, 4);
}
