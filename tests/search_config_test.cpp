// The settings of the TFM search: texmf.cnf lines, where texmf.cnf is looked for, the
// environment over the configuration, the root and temporary-font directories, and
// the three levels of the search path.
#include <gtest/gtest.h>

#include <unistd.h>

#include "platform.h"
#include "search_config.h"
#include "search_fixture.h"

using namespace search_test;

namespace {

// Builds a temporary tree whose only file is texmf.cnf holding cnf_text, reads it for prog_name
// and returns the settings. The test fails if read_config_file reports false.
search_settings settings_after(const std::string& cnf_text, const std::string& prog_name)
{
    tree t;
    t.file("texmf.cnf", cnf_text);
    search_settings s;
    // Distinct non-empty starting values let each case tell a setting that no line touched from
    // one set to an empty string, as in the "TFMfonts=\n" case.
    s.tfm_fonts.value = "default-tfm";
    s.temp_fonts.value = "default-temp";
    s.texmf.value = "default-root";
    EXPECT_TRUE(read_config_file(s, t / "texmf.cnf", prog_name));
    return s;
}

} // namespace

TEST(SearchConfig, LinesSetTheSettingsByTheirRules)
{
    struct Case {
        std::string text;
        std::string prog_name;
        std::string tfm_fonts;
        std::string temp_fonts;
        std::string texmf;
    };
    // 300 characters go in and the expected value is the first 255 of them, matching the cut
    // described above.
    const std::string long_value(300, 'v');
    const std::string cut_value(255, 'v');
    // Rules these cases show: keys and qualifiers match in any case, so "TFMfonts" and
    // "tfmfonts.LUMBREL" both count. The first general line wins, so "a" beats "b". A line
    // qualified with this program wins whatever its place, and the first such line wins among
    // them. Spaces around "=", a leading space, ":" instead of "=", or a second qualifier reject
    // the line. Values keep inner and outer spaces. "\r\n", a bare "\r" and a missing final
    // newline all end a line.
    const Case cases[] = {
        // A general line sets a value once; a line for this program outranks it.
        {"tfmfonts=a\nTFMfonts=b\ntfmfonts.LUMBREL=c\n", "lumbrel", "c", "default-temp", "default-root"},
        {"tfmfonts=a\nTFMfonts=b\n", "lumbrel", "a", "default-temp", "default-root"},
        {"tfmfonts.lumbrel=c\ntfmfonts=a\n", "lumbrel", "c", "default-temp", "default-root"},
        {"tfmfonts.lumbrel=c\ntfmfonts.Lumbrel=d\n", "lumbrel", "c", "default-temp", "default-root"},
        // Lines that are not for this program, or not lines of the form at all.
        {"tfmfonts.kestrine=c\n", "lumbrel", "default-tfm", "default-temp", "default-root"},
        {"TFMfonts = x\n", "lumbrel", "default-tfm", "default-temp", "default-root"},
        {" TFMfonts=x\n", "lumbrel", "default-tfm", "default-temp", "default-root"},
        {"% TFMfonts=x\n#TFMfonts=x\n", "lumbrel", "default-tfm", "default-temp", "default-root"},
        {"tempfonts:x\n", "lumbrel", "default-tfm", "default-temp", "default-root"},
        {"tfm2fonts=x\nfonts=x\n=x\n\n", "lumbrel", "default-tfm", "default-temp", "default-root"},
        {"tfmfonts.lumbrel.x=c\n", "lumbrel", "default-tfm", "default-temp", "default-root"},
        // Keys of at most 12 letters, qualifiers of at most 8 letters or digits.
        {"tfmfontsabcde=x\n", "lumbrel", "default-tfm", "default-temp", "default-root"},
        {"tfmfonts.abcdefgh=x\n", "abcdefgh", "x", "default-temp", "default-root"},
        {"tfmfonts.abcdefghi=x\n", "abcdefgh", "default-tfm", "default-temp", "default-root"},
        {"tfmfonts.m2=x\n", "m2", "x", "default-temp", "default-root"},
        // The value is the rest of the line as written, cut to 255 characters.
        {"TFMfonts= A b;C \n", "lumbrel", " A b;C ", "default-temp", "default-root"},
        {"TFMfonts=\n", "lumbrel", "", "default-temp", "default-root"},
        {"TEMPFONTS=/Tmp/X\r\ntexmf=/My/Root\r\n", "lumbrel", "default-tfm", "/Tmp/X", "/My/Root"},
        {"tempfonts=~tmp\rTeXMF=/r", "lumbrel", "default-tfm", "~tmp", "/r"},
        {"TFMfonts=" + long_value + "\n", "lumbrel", cut_value, "default-temp", "default-root"},
    };
    // Each case gets a fresh tree and fresh defaults through settings_after, so no case sees
    // another's lines. The case text is printed on failure to name it.
    for (const Case& c : cases) {
        search_settings s = settings_after(c.text, c.prog_name);
        EXPECT_EQ(s.tfm_fonts.value, c.tfm_fonts) << c.text;
        EXPECT_EQ(s.temp_fonts.value, c.temp_fonts) << c.text;
        EXPECT_EQ(s.texmf.value, c.texmf) << c.text;
    }
}

// With no file at the path, read_config_file returns false and leaves the settings as constructed:
// tfm_fonts stays empty.
TEST(SearchConfig, MissingFileIsNoConfiguration)
{
    tree t;
    search_settings s;
    EXPECT_FALSE(read_config_file(s, t / "texmf.cnf", "lumbrel"));
    t.dirs({"texmf.cnf"});  // a directory of that name is not a configuration file
    EXPECT_FALSE(read_config_file(s, t / "texmf.cnf", "lumbrel"));
    EXPECT_EQ(s.tfm_fonts.value, "");
}

TEST(SearchConfig, FileIsLookedForThroughTexmfcnfThenBesideTheProgram)
{
    // Unsets TEXMFCNF, TFMFONTS, TEMPFONTS and TEXMF, plus their ".LUMBREL" forms, so the caller's
    // environment can't choose the file. All are put back when the test ends.
    clean_env env({"LUMBREL"});
    tree t;
    t.dirs({"cnf", "parent", "work"});
    t.file("parent/texmf.cnf", "TFMfonts=from-parent\n");
    t.file("work/texmf.cnf", "TFMfonts=from-work\n");
    search_state search;
    search.prog_name = "lumbrel";
    // The directory tried when TEXMFCNF names a directory that holds no texmf.cnf; it ends in "/".
    search.prog_parent = t / "parent/";
    // Makes work/ the current directory for the rest of the test, so its texmf.cnf is the one
    // found first when TEXMFCNF is unset.
    working_dir wd(t / "work");

    {   // Not set: the current directory first.
        search_settings s;
        read_configuration(s, search);
        EXPECT_EQ(s.tfm_fonts.value, "from-work");
    }
    {   // Set to a directory without the file: beside the program, not the current directory.
        env_var cnf("TEXMFCNF", t / "cnf");
        search_settings s;
        read_configuration(s, search);
        EXPECT_EQ(s.tfm_fonts.value, "from-parent");
    }
    {   // Set, without a trailing "/": that directory's file.
        // The file is created only now, so the block above saw cnf/ empty. TEXMFCNF is set again
        // here because the previous env_var restored it at its closing brace.
        t.file("cnf/texmf.cnf", "TFMfonts=from-cnf\n");
        env_var cnf("TEXMFCNF", t / "cnf");
        search_settings s;
        read_configuration(s, search);
        EXPECT_EQ(s.tfm_fonts.value, "from-cnf");
    }
}

TEST(SearchConfig, EnvironmentOverConfiguration)
{
    clean_env env({"LUMBREL"});
    search_settings s;
    s.temp_fonts.value = "cnf-temp";
    s.texmf.value = "cnf-root";
    // Nothing is set in the environment yet, so both configured values survive.
    environment_over_configuration(s, "lumbrel");
    EXPECT_EQ(s.temp_fonts.value, "cnf-temp");
    EXPECT_EQ(s.texmf.value, "cnf-root");

    env_var plain_temp("TEMPFONTS", "/env/temp");
    env_var empty_root("TEXMF", "");  // set but empty: the configuration stays
    environment_over_configuration(s, "lumbrel");
    EXPECT_EQ(s.temp_fonts.value, "/env/temp");
    EXPECT_EQ(s.texmf.value, "cnf-root");

    // plain_temp is still alive, so this shows the form qualified with the program outranking the
    // plain TEMPFONTS. TEXMF.KESTRINE belongs to another program and is ignored, so texmf takes
    // the plain "/env/root".
    env_var qualified_temp("TEMPFONTS.LUMBREL", "/env/lumbrel-temp");
    env_var plain_root("TEXMF", "/env/root");
    env_var other_root("TEXMF.KESTRINE", "/env/kestrine-root");
    environment_over_configuration(s, "lumbrel");
    EXPECT_EQ(s.temp_fonts.value, "/env/lumbrel-temp");
    EXPECT_EQ(s.texmf.value, "/env/root");
}

TEST(SearchConfig, ProgramNamesAndDefaults)
{
    search_state search;
    // The program name is the last path component. prog_parent is the directory above the one
    // holding the binary, with a trailing "/". The default root is the parent of prog_parent:
    // "/opt/fonts/" gives "/opt/".
    set_program_names(search, "/opt/fonts/bin/lumbrel");
    EXPECT_EQ(search.prog_name, "lumbrel");
    EXPECT_EQ(search.prog_parent, "/opt/fonts/");
    search_settings s = default_settings(search);
    EXPECT_EQ(s.tfm_fonts.value, "");
    EXPECT_EQ(s.temp_fonts.value, "/tmpfonts");
    EXPECT_EQ(s.texmf.value, "/opt/");
    EXPECT_EQ(s.texmf.priority, setting_priority::by_default);

    set_program_names(search, "/Tools/Bin/FontConverter.exe");
    // "FontConverter.exe" loses its extension and is cut to 8 characters, giving "FontConv".
    // prog_parent "/Tools/" has only "/" above it, so that becomes the default root.
    EXPECT_EQ(search.prog_name, "FontConv");
    EXPECT_EQ(search.prog_parent, "/Tools/");
    EXPECT_EQ(default_settings(search).texmf.value, "/");
}

TEST(SearchConfig, RootAndTemporaryDirectories)
{
    struct Case {
        const char* texmf;
        const char* temp_fonts;
        const char* root_dir;
        const char* temp_dir;
    };
    // root_dir is texmf with a trailing "/" added when missing, and "" gives "/". A leading "~" in
    // temp_fonts is replaced by root_dir: "~Tmp/" under "/Font Root/" gives "/Font Root/Tmp/". A
    // leading "%" is left as written.
    const Case cases[] = {
        {"/usr/share/texmf", "/tmpfonts", "/usr/share/texmf/", "/tmpfonts/"},
        {"/r/", "/t/", "/r/", "/t/"},
        {"", "~tmp", "/", "/tmp/"},
        {"/Font Root", "~Tmp/", "/Font Root/", "/Font Root/Tmp/"},
        {"/r", "%t", "/r/", "%t/"},
    };
    for (const Case& c : cases) {
        search_state search;
        search_settings s;
        s.texmf.value = c.texmf;
        s.temp_fonts.value = c.temp_fonts;
        settle_root_and_temp(search, s);
        EXPECT_EQ(search.root_dir, c.root_dir) << c.texmf;
        EXPECT_EQ(search.temp_dir, c.temp_dir) << c.temp_fonts;
    }
}

TEST(SearchConfig, PrefixesAndTrailingSeparator)
{
    search_state search;
    search.root_dir = "/R/";
    search.temp_dir = "/T/";
    // Only a leading "~" (root_dir) or "%" (temp_dir) is replaced. Both directories end in "/", so
    // "~fonts/x" becomes "/R/fonts/x" with no doubled separator.
    EXPECT_EQ(expand_prefix(search, "~fonts/x"), "/R/fonts/x");
    EXPECT_EQ(expand_prefix(search, "%tfm"), "/T/tfm");
    EXPECT_EQ(expand_prefix(search, "a~b"), "a~b");
    EXPECT_EQ(expand_prefix(search, ""), "");

    // append_backslash appends "/" only when the string doesn't already end with one; an empty
    // string becomes "/".
    for (auto [in, out] : {std::pair{"", "/"}, {"a", "a/"}, {"a/", "a/"}, {"/", "/"}}) {
        std::string dir = in;
        append_backslash(dir);
        EXPECT_EQ(dir, out) << in;
    }
}

TEST(SearchConfig, PathLevelsInherit)
{
    search_state search;
    search.root_dir = "/R/";
    search.temp_dir = "/T/";
    // The built-in third level: the current directory, then two levels below the root's fonts/tfm
    // and below the temp tree's tfm.
    const std::vector<std::string> builtin = {".", "/R/fonts/tfm/*/*", "/T/tfm/*/*"};
    // Builds before + built-in path + after, the shape every inheriting case expects.
    auto with = [&](std::vector<std::string> before, std::vector<std::string> after) {
        before.insert(before.end(), builtin.begin(), builtin.end());
        before.insert(before.end(), after.begin(), after.end());
        return before;
    };
    struct Case {
        const char* level1;
        const char* level2;
        std::vector<std::string> elements;
    };
    // Each empty element of a level is replaced by a full copy of the level below. An empty level
    // inherits entirely. A level with no empty element hides everything below it. For example,
    // ";x" over "a;b" gives a, b, then x, with no built-in elements, since "a;b" has no empty
    // element.
    const Case cases[] = {
        {"", "", builtin},                      // nothing configured
        {";x", "", with({}, {"x"})},            // the rest first, x last
        {"x;", "", with({"x"}, {})},
        {";x", "a;b", {"a", "b", "x"}},         // level 2 replaces the built-in path
        {";x", "a;", with({"a"}, {"x"})},
        {"d", "a", {"d"}},                      // no empty element: nothing inherited
        {"/my/fonts", "", {"/my/fonts"}},
        {"", "a;;b", with({"a"}, {"b"})},
        {"a:b", "", {"a", "b"}},                // ":" separates as well as ";"
        {"a::b", "", with({"a"}, {"b"})},
        {":", "", with(builtin, {})},           // two empty elements, two copies
        {"~f;%g", "", {"/R/f", "/T/g"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(tfm_path_elements(search, c.level1, c.level2), c.elements)
            << "level 1 \"" << c.level1 << "\", level 2 \"" << c.level2 << "\"";
}

TEST(SearchConfig, EmptyConfiguredPathLetsTheBuiltInPathThrough)
{
    // A general line gives a path, the line for this program empties it again.
    search_settings s = settings_after("TFMfonts=/cnf\nTFMfonts.lumbrel=\n", "lumbrel");
    EXPECT_EQ(s.tfm_fonts.value, "");
    search_state search;
    search.root_dir = "/R/";
    search.temp_dir = "/T/";
    EXPECT_EQ(tfm_path_elements(search, "", s.tfm_fonts.value),
              (std::vector<std::string>{".", "/R/fonts/tfm/*/*", "/T/tfm/*/*"}));
    // The trailing empty element of "/env;" takes in "/cnf". "/cnf" has no empty element, so the
    // built-in path stays out.
    EXPECT_EQ(tfm_path_elements(search, "/env;", "/cnf"),
              (std::vector<std::string>{"/env", "/cnf"}));
}

TEST(SearchConfig, EnvironmentLevelQualifiedFirst)
{
    clean_env env({"LUMBREL"});
    // With neither variable set, the environment level is empty, which inherits everything below
    // it.
    EXPECT_EQ(tfm_env_level("lumbrel"), "");
    env_var plain("TFMFONTS", "/plain");
    EXPECT_EQ(tfm_env_level("lumbrel"), "/plain");
    env_var qualified("TFMFONTS.LUMBREL", "/qualified");
    // The name qualified with the program in upper case is tried before plain TFMFONTS. Another
    // program's name finds no qualified variable and falls back to "/plain".
    EXPECT_EQ(tfm_env_level("lumbrel"), "/qualified");
    EXPECT_EQ(tfm_env_level("kestrine"), "/plain");
}

TEST(SearchConfig, ExpandPathIsLexical)
{
    tree t;
    t.dirs({"work", "real/deep"});
    t.link("link", "real/deep");
    working_dir wd(t / "work");
    const std::string cwd = std::filesystem::current_path().string();
    struct Case {
        std::string in;
        std::string out;
    };
    // Only the text is rewritten. "." and ".." collapse, and ".." at "/" stays at "/". Relative
    // paths are put under the current directory. Trailing "/", doubled "/" and letter case are
    // kept as given.
    const Case cases[] = {
        {"/a/b/../c/", "/a/c/"},
        {"/a/./b", "/a/b"},
        {"/a/b/..", "/a"},
        {"/..", "/"},
        {"/../x/", "/x/"},
        {"/", "/"},
        {"/a//b/", "/a//b/"},  // an empty component means "and everything below"
        {"/Fonts/TFM/", "/Fonts/TFM/"},
        {"x/", cwd + "/x/"},
        {"./", cwd + "/"},
        {".", cwd},
        {"../", t.root + "/"},
        {t / "link/../", t.root + "/"},  // the link is not followed
    };
    for (const Case& c : cases)
        EXPECT_EQ(expand_path(c.in), c.out) << c.in;
}
