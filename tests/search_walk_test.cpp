// Walking search path elements through directory trees: wildcards, "//", the current
// directory, names that are never entered, links, and the limits on what is kept.
#include <gtest/gtest.h>

#include "dir_walk.h"
#include "platform.h"
#include "search_config.h"
#include "search_fixture.h"

using namespace search_test;

namespace {

// The directories found for the elements, in order; the current directory as ".".
std::vector<std::string> walk(const std::vector<std::string>& elements)
{
    search_state search;
    // Directories that don't exist, so a "~" or "%" element could find nothing; the elements below
    // are absolute anyway.
    search.root_dir = "/nonexistent-root/";
    search.temp_dir = "/nonexistent-temp/";
    // One found_list is shared by every element, so a directory found by an earlier element is not
    // listed again by a later one.
    found_list found;
    for (const std::string& e : elements)
        walk_dirs(found, search, e);
    std::vector<std::string> paths;
    // An entry flagged current_dir is shown as "." rather than by its path.
    for (const found_dir& d : found.dirs)
        paths.push_back(d.current_dir ? "." : d.path);
    return paths;
}

} // namespace

TEST(SearchWildcard, MatchesCaseSensitively)
{
    struct Case {
        const char* pattern;
        const char* name;
        bool match;
    };
    // "*" matches any run, even an empty one, and "?" matches exactly one character. Letters must
    // match in case, and the whole name must match: "a*b*c" fails on "aXbYcZ" because nothing
    // matches the trailing "Z".
    const Case cases[] = {
        {"*", "public", true},       {"*", "", true},          {"p*", "public", true},
        {"*c", "public", true},      {"p*l*c", "public", true}, {"P*", "public", false},
        {"?", "a", true},            {"?", "", false},          {"?", "ab", false},
        {"a?c", "abc", true},        {"a?c", "aBc", true},      {"abc", "aBc", false},
        {"*.*", "cm", false},        {"*.*", "a.b", true},      {"**a", "aaa", true},
        {"a*b*c", "aXbYbZc", true},  {"a*b*c", "aXbYcZ", false}, {"cm", "cm", true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(wildcard_match(c.pattern, c.name), c.match) << c.pattern << " / " << c.name;
}

TEST(SearchWalk, StarStarFindsExactlyTwoLevelsDown)
{
    tree t;
    t.dirs({"tfm/public/cm", "tfm/public/ams/deep", "tfm/ams", "tfm/jk/ec"});
    t.file("tfm/public/plain");  // files are not directories
    EXPECT_EQ(walk({t / "tfm/*/*"}),
              (std::vector<std::string>{t / "tfm/jk/ec/", t / "tfm/public/ams/", t / "tfm/public/cm/"}));
    EXPECT_EQ(walk({t / "tfm/p?blic/c*"}), (std::vector<std::string>{t / "tfm/public/cm/"}));
    EXPECT_EQ(walk({t / "tfm/Public/*"}), std::vector<std::string>{});  // case counts
    // A missing directory or a regular file, with or without a wildcard after it, yields nothing.
    EXPECT_EQ(walk({t / "tfm/none/*", t / "tfm/public/plain/", t / "tfm/public/plain/*"}),
              std::vector<std::string>{});
}

TEST(SearchWalk, DoubleSeparatorFindsDirectoryAndAllBelowInOrder)
{
    tree t;
    t.dirs({"f/b/x", "f/a/y/z", "f/a/x", "f/.hidden/a", "f/a/.git"});
    const std::vector<std::string> all = {t / "f/", t / "f/a/", t / "f/a/x/", t / "f/a/y/",
                                          t / "f/a/y/z/", t / "f/b/", t / "f/b/x/"};
    // "//" lists the directory itself, then each subdirectory depth-first in name order. Names
    // beginning with "." are never entered, even when an element names them directly.
    EXPECT_EQ(walk({t / "f//"}), all);
    // "f//x" finds x at any depth below f.
    EXPECT_EQ(walk({t / "f//x"}), (std::vector<std::string>{t / "f/a/x/", t / "f/b/x/"}));
    EXPECT_EQ(walk({t / "f/.hidden", t / "f/.hidden/*"}), std::vector<std::string>{});
}

TEST(SearchWalk, ListingOrderIsByteOrderOfNames)
{
    tree t;
    // Made in an order unlike the result; upper case sorts before lower case.
    t.dirs({"o/zeta", "o/b", "o/B", "o/a_", "o/a", "o/0"});
    // Byte order puts digits before upper case, upper case before lower case, and "a" before "a_".
    EXPECT_EQ(walk({t / "o/*"}), (std::vector<std::string>{t / "o/0/", t / "o/B/", t / "o/a/",
                                                           t / "o/a_/", t / "o/b/", t / "o/zeta/"}));
}

TEST(SearchWalk, ComponentsOfAnyLengthAreSearched)
{
    tree t;
    const std::string long_name(30, 'n');
    t.dirs({"twelve_chars/x", "thirteen_char/x", long_name + "/tfm/x"});
    // Directory names longer than 12 characters match like any others; the 12-letter limit applies
    // only to keys in texmf.cnf.
    EXPECT_EQ(walk({t / "twelve_chars/*"}), (std::vector<std::string>{t / "twelve_chars/x/"}));
    EXPECT_EQ(walk({t / "thirteen_char/*"}), (std::vector<std::string>{t / "thirteen_char/x/"}));
    EXPECT_EQ(walk({t / "thirteen_cha*/*"}), (std::vector<std::string>{t / "thirteen_char/x/"}));
    EXPECT_EQ(walk({t / long_name + "/tfm"}), (std::vector<std::string>{t / long_name + "/tfm/"}));
    EXPECT_EQ(walk({t / long_name + "//"}),
              (std::vector<std::string>{t / long_name + "/", t / long_name + "/tfm/",
                                        t / long_name + "/tfm/x/"}));
}

TEST(SearchWalk, WorkPathOf256CharactersIsNotKept)
{
    tree t;
    // A parent path, then two children whose paths with their trailing "/" have 255
    // and 256 characters.
    std::string parent;
    // Grows parent in 11-character steps so that the room left for the last component stays
    // positive.
    while ((t / parent).size() + 11 < 240)
        parent += "abcdefghij/";
    std::string base = t / parent;
    // base already ends in "/". Adding room characters gives 254, and the trailing "/" makes 255.
    // too_long is one character more, so 256.
    std::size_t room = 255 - base.size() - 1;
    std::string fits = parent + std::string(room, 'f');
    std::string too_long = parent + std::string(room + 1, 'g');
    t.dirs({fits + "/sub", too_long});
    ASSERT_EQ((t / fits).size() + 1, 255u);
    // The 256-character path is dropped, while the 255-character one is kept.
    EXPECT_EQ(walk({t / parent + "*"}), (std::vector<std::string>{t / fits + "/"}));
    // A deep walk from the tree root finds fits last in byte order. Its child sub is not listed,
    // because its path is longer still.
    EXPECT_EQ(walk({t / "/"}).back(), t / fits + "/");
}

TEST(SearchWalk, DirectoryKeptOnceInTheFormOfItsFirstFinding)
{
    tree t;
    t.dirs({"d/a", "d/b"});
    EXPECT_EQ(walk({t / "d/b", t / "d/*", t / "d//"}),
              (std::vector<std::string>{t / "d/b/", t / "d/a/", t / "d/"}));

    working_dir wd(t / "d/a");
    EXPECT_EQ(walk({".", t / "d/*"}), (std::vector<std::string>{".", t / "d/b/"}));
    EXPECT_EQ(walk({t / "d/*", "."}), (std::vector<std::string>{t / "d/a/", t / "d/b/"}));
    // "./" counts as the current directory. "../b" is made absolute against it.
    EXPECT_EQ(walk({"./", "../b"}), (std::vector<std::string>{".", t / "d/b/"}));
}

TEST(SearchWalk, LinksAreFollowedButNeverBackUpTheBranch)
{
    tree t;
    t.dirs({"l/a/x", "l/b"});
    t.link("l/a/up", "..");          // back to l: would loop
    t.link("l/a/self", ".");         // to a itself
    t.link("l/b/tox", "../a/x");     // across to a sibling: an ordinary directory here
    t.link("l/b/dangling", "../nowhere");
    t.file("l/a/plain");
    t.link("l/a/tofile", "plain");
    // up and self lead to directories already on the branch being walked, so they are skipped. tox
    // leads off the branch and is kept under its own path, next to l/a/x/. The dangling link and
    // the link to a file give nothing.
    EXPECT_EQ(walk({t / "l//"}), (std::vector<std::string>{t / "l/", t / "l/a/", t / "l/a/x/",
                                                          t / "l/b/", t / "l/b/tox/"}));
    EXPECT_EQ(walk({t / "l/a/up/*"}), std::vector<std::string>{});  // l is already on the branch
}

TEST(SearchWalk, PrefixesExpandAgainWhenTheRootBeginsWithOne)
{
    tree t;
    t.dirs({"tmp/tfm/x"});
    search_state search;
    search.temp_dir = t / "tmp/";
    search.root_dir = "%";
    // Level 1 has no empty element, so only its "~" is expanded: it becomes root_dir, "%". The
    // built-in path is left out.
    std::vector<std::string> elements = tfm_path_elements(search, "~tfm/*", "");
    ASSERT_EQ(elements, std::vector<std::string>{"%tfm/*"});
    found_list found;
    // walk_dirs expands the leading "%" again, this time to temp_dir.
    walk_dirs(found, search, elements[0]);  // "%tfm/*" gives the temp tree
    ASSERT_EQ(found.dirs.size(), 1u);
    EXPECT_EQ(found.dirs[0].path, t / "tmp/tfm/x/");
}
