// The install step as a user takes it: this build installed with cmake --install into
// a fresh prefix, and everything used from there. Each installed program converts the
// sample font, each installed page shows through man, and --help and --version answer
// at once: exit code 0, nothing asked, no file made, no search set-up.
#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "pk_builder.h"
#include "run_program.h"
#include "tex_tools.h"

namespace {

namespace fs = std::filesystem;

const std::string build_dir = FONT_TOOLS_BUILD_DIR;
const std::string cmake = FONT_TOOLS_CMAKE;
const std::string sample_dir = std::string(FONT_TOOLS_SOURCE_DIR) + "/sample";

struct program_texts {
    std::string program;
    std::string banner;
    std::string usage;
    bool searches;  // sets up the TFM search before its banner
};

const std::vector<program_texts> programs = {
    {"lumbrel", "This is Lumbrel, Version 1.1/Halvern 2.2", "Usage:  Lumbrel [<pk> [<chr>]]", true},
    {"tessaro", "This is Tessaro, Version 2.3/Halvern 2.2", "Usage:  Tessaro [-s] [<pk> [<pxl>]]", false},
    {"kestrine", "This is Kestrine, Version 1.1/Halvern 2.2", "Usage:  Kestrine [<chr> [<pk>]]", true},
    {"morvane", "This is Morvane, Version 2.3/Halvern 2.2", "Usage:  Morvane [<pxl [<pk>]]", true},
};

// Kestrine is installed once it is built; the other three always are.
bool built(const std::string& program)
{
    return program != "kestrine" || file_exists(std::string(FONT_TOOLS_BIN_DIR) + "/kestrine");
}

// This build, installed once for all the tests. The prefix lies one level below a
// fresh directory, which is thus the installed programs' default font root (two
// levels above bin/) and holds nothing but the prefix.
struct installation {
    temp_dir root;
    std::string prefix = root / "prefix";
    run_result result = run_executable(cmake, {"--install", build_dir, "--prefix", prefix}, root.path);

    std::string program(const std::string& name) const { return prefix + "/bin/" + name; }
};

const installation& installed()
{
    static const installation once;
    return once;
}

// No search setting from the test's own environment: the TFM file is found in the
// working directory, and no texmf.cnf is read.
std::vector<std::string> plain_environment()
{
    std::vector<std::string> env{"TEXMFCNF"};
    for (const char* variable : {"TFMFONTS", "TEXMF", "TEMPFONTS"}) {
        env.push_back(variable);
        for (const char* program : {"LUMBREL", "KESTRINE", "MORVANE"})
            env.push_back(std::string(variable) + "." + program);
    }
    return env;
}

run_result run_installed(const std::string& program, const std::vector<std::string>& args,
                         const std::string& cwd, const std::vector<std::string>& env_changes = {})
{
    std::vector<std::string> env = plain_environment();
    env.insert(env.end(), env_changes.begin(), env_changes.end());
    return run_executable(installed().program(program), args, cwd, "", env);
}

// A fresh directory holding the sample font and its TFM file.
struct sample_work {
    temp_dir dir;
    sample_work()
    {
        for (const char* file : {"halvern10.pk", "halvern10.tfm"})
            write_file(dir / file, read_file(sample_dir + "/" + file));
    }
};

// Every file under dir, by its path relative to dir.
std::set<std::string> files_below(const std::string& dir)
{
    std::set<std::string> files;
    for (const fs::directory_entry& e : fs::recursive_directory_iterator(dir))
        if (!e.is_directory())
            files.insert(fs::relative(e.path(), dir).string());
    return files;
}

// The PK file holds the sample font's characters: every pixel, width and escapement.
void expect_sample_characters(const std::string& pk_path)
{
    const pk_decoded_font sample = pk_decode(read_file(sample_dir + "/halvern10.pk"));
    const pk_decoded_font font = pk_decode(read_file(pk_path));
    EXPECT_EQ(font.design_size, sample.design_size);
    EXPECT_EQ(font.checksum, sample.checksum);
    EXPECT_EQ(font.hppp, sample.hppp);
    EXPECT_EQ(font.vppp, sample.vppp);
    ASSERT_EQ(font.chars.size(), sample.chars.size());
    for (std::size_t i = 0; i < font.chars.size(); ++i) {
        const pk_decoded_char& c = font.chars[i];
        const pk_decoded_char& s = sample.chars[i];
        EXPECT_EQ(c.code, s.code);
        EXPECT_EQ(c.tfm, s.tfm) << s.code;
        EXPECT_EQ(c.dx, s.dx) << s.code;
        EXPECT_EQ(c.dy, s.dy) << s.code;
        EXPECT_EQ(c.hoff, s.hoff) << s.code;
        EXPECT_EQ(c.voff, s.voff) << s.code;
        EXPECT_EQ(c.rows, s.rows) << s.code;
    }
}

const std::string sample_codes_octal = "'055 '056 '110 '114 '117 '124 '157.\n";
const std::string sample_codes_decimal = "[45] [46] [72] [76] [79] [84] [111]  \n";

} // namespace

TEST(Install, PutsTheProgramsInBinAndThePagesInMan1AndNothingElse)
{
    const installation& inst = installed();
    ASSERT_EQ(inst.result.exit_code, 0) << inst.result.output << inst.result.errors;
    std::set<std::string> expected;
    for (const program_texts& p : programs) {
        if (built(p.program))
            expected.insert("bin/" + p.program);
        expected.insert("share/man/man1/" + p.program + ".1");
    }
    EXPECT_EQ(files_below(inst.prefix), expected);
}

TEST(Install, InstalledProgramsConvertTheSampleFont)
{
    sample_work work;

    run_result r = run_installed("lumbrel", {"halvern10.pk"}, work.dir.path);
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_EQ(r.output, programs[0].banner + "\n" + sample_codes_octal);
    EXPECT_EQ(r.errors, "");
    const std::string chr = read_file(work.dir / "halvern10.chr");
    EXPECT_EQ(chr.substr(0, chr.find('\n', chr.find('\n') + 1) + 1),
              "(COMMENT Lumbrel 1.1 output)\n"
              "(PREAMBLE 'halvern10, the font tools'' sample font')\n");

    r = run_installed("tessaro", {"halvern10.pk"}, work.dir.path);
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_EQ(r.output, programs[1].banner + "\n" + sample_codes_decimal +
                            "224 bytes read from packed file.\n"
                            "2388 bytes written to pixel file,\n"
                            "directory with 112 entries for 7 characters at word 144.\n");
    EXPECT_EQ(r.errors, "");

    r = run_installed("morvane", {"halvern10.pxl", "back.pk"}, work.dir.path);
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_EQ(r.output, programs[3].banner + "\n" + "2388 bytes read from pixel file.\n" +
                            sample_codes_decimal + "204 bytes written to packed file.\n");
    EXPECT_EQ(r.errors, "");
    expect_sample_characters(work.dir / "back.pk");
}

TEST(Install, InstalledKestrineCompilesLumbrelsChrFileBack)
{
    if (!built("kestrine"))
        GTEST_SKIP() << "kestrine is not built";
    sample_work work;
    run_result r = run_installed("lumbrel", {"halvern10.pk"}, work.dir.path);
    ASSERT_EQ(r.exit_code, 0) << r.output;
    r = run_installed("kestrine", {"halvern10.chr", "back.pk"}, work.dir.path);
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_EQ(r.output, programs[2].banner + "\n" + sample_codes_octal);
    EXPECT_EQ(r.errors, "");
    expect_sample_characters(work.dir / "back.pk");
}

// man finds each page below the prefix's share/man, as it does once MANPATH or the
// system's man configuration names it.
TEST(Install, ManShowsEachInstalledPage)
{
    const std::string man = tex_tool("man");  // any tool on PATH
    if (man.empty())
        GTEST_SKIP() << "man is not installed";
    const installation& inst = installed();
    for (const program_texts& p : programs) {
        temp_dir cwd;
        run_result r = run_executable(man, {p.program}, cwd.path, "",
                                      {"MANPATH=" + inst.prefix + "/share/man", "MANWIDTH=80",
                                       "MANPAGER=cat", "PAGER=cat", "MANOPT", "LANG=C.UTF-8"});
        EXPECT_EQ(r.exit_code, 0) << p.program << "\n" << r.errors;
        EXPECT_EQ(r.errors, "") << p.program;
        const std::vector<std::string> lines = split_lines(r.output);
        ASSERT_GE(lines.size(), 4u) << p.program;
        std::string title = p.program;
        for (char& c : title)
            c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        EXPECT_EQ(lines[0].substr(0, title.size() + 4), title + "(1) ") << p.program;
        EXPECT_EQ(lines[2], "NAME") << p.program;
        EXPECT_EQ(lines[3].substr(0, 7 + p.program.size() + 3), "       " + p.program + " - ")
            << p.program;
    }
}

// The directory cache overflows on a search path whose directories do not fit its
// 16384 bytes; --help and --version come before the search set-up, so they answer
// all the same.
TEST(Install, HelpAndVersionAnswerAtOnceWithoutAPromptOrAFile)
{
    temp_dir tree;
    for (int i = 0; i < 200; ++i)
        fs::create_directory(tree / (std::to_string(1000 + i) + std::string(100, 'd')));
    const std::vector<std::string> overflowing{"TFMFONTS=" + tree.path + "//"};

    for (const program_texts& p : programs) {
        if (!built(p.program))
            continue;
        temp_dir cwd;
        if (p.searches) {  // without --help the set-up stops the run
            run_result r = run_installed(p.program, {"x"}, cwd.path, overflowing);
            EXPECT_EQ(r.exit_code, 4) << p.program;
            EXPECT_EQ(r.output, "Directory cache size too small\n") << p.program;
        }

        run_result r = run_installed(p.program, {"--version"}, cwd.path, overflowing);
        EXPECT_EQ(r.exit_code, 0) << p.program;
        EXPECT_EQ(r.output, p.banner + "\n");
        EXPECT_EQ(r.errors, "") << p.program;

        r = run_installed(p.program, {"--help"}, cwd.path, overflowing);
        EXPECT_EQ(r.exit_code, 0) << p.program;
        EXPECT_EQ(r.errors, "") << p.program;
        const std::vector<std::string> lines = split_lines(r.output);
        ASSERT_GE(lines.size(), 6u) << r.output;
        EXPECT_EQ(lines[0], p.usage);
        EXPECT_EQ(r.output.find("Input file"), std::string::npos) << r.output;
        EXPECT_EQ(r.output.find("This is"), std::string::npos) << r.output;
        // What the arguments are: the TFM search where there is one, and Tessaro's -s.
        EXPECT_EQ(r.output.find("TFMFONTS") != std::string::npos, p.searches) << r.output;
        EXPECT_EQ(r.output.find("\n  -s ") != std::string::npos, p.program == "tessaro") << r.output;
        for (const std::string& line : lines)
            EXPECT_LE(line.size(), 79u) << line;

        EXPECT_EQ(files_below(cwd.path), std::set<std::string>{}) << p.program;
    }
}

// Only the first argument is looked at; everywhere else --help is an argument like any
// other, and "--" is an option that the file naming passes over.
TEST(Install, HelpOnlyAsTheFirstArgument)
{
    struct case_ {
        std::string program;
        std::vector<std::string> args;
        std::string output;
        std::set<std::string> made;  // files beside the sample font afterwards
    };
    const std::string lumbrel = programs[0].banner + "\n";
    const std::string tessaro = programs[1].banner + "\n";
    const std::vector<case_> cases = {
        // A file name after --help changes nothing.
        {"lumbrel", {"--help", "halvern10.pk"}, "", {}},
        // After the input name it is the output name, as any other name.
        {"lumbrel", {"halvern10.pk", "--help"}, lumbrel + sample_codes_octal, {"--help.chr"}},
        // "--" and "-help" are options, passed over: the input comes next or is asked for.
        {"lumbrel", {"--", "halvern10.pk"}, lumbrel + sample_codes_octal, {"halvern10.chr"}},
        {"lumbrel", {"-help"}, lumbrel + "Input file [.pk]: " + programs[0].usage + "\n", {}},
        // Two options: -s is off, and both names are asked for.
        {"tessaro", {"-s", "--help"}, tessaro + "Input file [.pk]: " + programs[1].usage + "\n", {}},
    };
    for (const case_& c : cases) {
        sample_work work;
        run_result r = run_installed(c.program, c.args, work.dir.path);
        std::string what = c.program;
        for (const std::string& a : c.args)
            what += " " + a;
        EXPECT_EQ(r.exit_code, 0) << what;
        if (c.output.empty())
            EXPECT_EQ(split_lines(r.output).at(0), programs[0].usage) << what;
        else
            EXPECT_EQ(r.output, c.output) << what;
        std::set<std::string> files{"halvern10.pk", "halvern10.tfm"};
        files.insert(c.made.begin(), c.made.end());
        EXPECT_EQ(files_below(work.dir.path), files) << what;
    }
}
