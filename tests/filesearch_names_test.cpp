/*
 * Tests how paths split into directory, name and extension, and how input and output names are
 * settled from the arguments or from replies at the terminal. fake_console points the terminal at
 * temporary files, feeding it the replies and capturing the prompts and abort messages written.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "file_names.h"
#include "platform.h"
#include "program_stop.h"
#include "terminal.h"

TEST(SplitPath, SplitsDirectoryNameAndExtension)
{
    struct Case { const char* path; const char* dir; const char* name; const char* ext; };
    // The extension starts at the first dot of the last path part, so "a.b.c" gives ".b.c"; a dot
    // in the directory does not count, and a trailing slash leaves name and extension empty.
    const Case cases[] = {
        {"/fonts/serif10.chr", "/fonts/", "serif10", ".chr"},
        {"a.b.c", "", "a", ".b.c"},
        {"verylongname.tfm", "", "verylongname", ".tfm"},
        {"cmr10.300pk", "", "cmr10", ".300pk"},
        {"my.fonts/x", "my.fonts/", "x", ""},
        {"c:x.pk", "", "c:x", ".pk"},
        {"out/", "out/", "", ""},
        {"", "", "", ""},
    };
    for (const Case& c : cases) {
        path_parts p = split_path(c.path);
        EXPECT_EQ(p.dir, c.dir) << c.path;
        EXPECT_EQ(p.name, c.name) << c.path;
        EXPECT_EQ(p.ext, c.ext) << c.path;
    }
}

namespace {

// Points the terminal at a reply text and captures what is written.
struct fake_console {
    std::FILE* in;
    std::FILE* out;
    // saved is initialised from console before the constructor body replaces it, and the
    // destructor puts it back.
    terminal saved = console;
    explicit fake_console(const std::string& replies)
    {
        in = std::tmpfile();
        std::fputs(replies.c_str(), in);
        std::rewind(in);
        out = std::tmpfile();
        console = terminal{out, in};
    }
    ~fake_console()
    {
        console = saved;
        std::fclose(in);
        std::fclose(out);
    }
    std::string written()
    {
        // The flush comes before the rewind, so buffered writes are read back.
        std::fflush(out);
        std::rewind(out);
        std::string s;
        int c;
        while ((c = std::fgetc(out)) != EOF)
            s.push_back(static_cast<char>(c));
        return s;
    }
};

file_names names_for(std::vector<std::string> args)
{
    file_names names;
    // args[0] is the program name, as in argv, so the arguments begin at index 1.
    names.args.push_back("prog");
    for (auto& a : args)
        names.args.push_back(a);
    return names;
}

} // namespace

TEST(FileNames, SettlesNamesFromArgumentsAndPrompts)
{
    struct Case {
        std::vector<std::string> args;
        std::string replies;
        bool settled;
        std::string prompts;
        std::string input, output;
        unsigned options;
    };
    // A given extension such as .xyz is kept and the default added only when none is given; the
    // output takes the input's name in the current directory unless a second argument gives a
    // directory, a name or just an extension; a third argument is ignored.
    const Case cases[] = {
        // Only an input argument: no prompt, the output lands in the current directory.
        {{"/fonts/serif10.chr"}, "", true, "", "/fonts/serif10.chr", "serif10.pk", 0},
        {{"serif10"}, "", true, "", "serif10.chr", "serif10.pk", 0},
        {{"serif10.xyz", "out/"}, "", true, "", "serif10.xyz", "out/serif10.pk", 0},
        {{"serif10.chr", "x"}, "", true, "", "serif10.chr", "x.pk", 0},
        {{"serif10.chr", ".gf"}, "", true, "", "serif10.chr", "serif10.gf", 0},
        {{"a.chr", "b.pk", "c"}, "", true, "", "a.chr", "b.pk", 0},
        // An option after the input name is taken as the output name.
        {{"a.chr", "-q"}, "", true, "", "a.chr", "-q.pk", 0},
        {{"-s", "x.pk"}, "", true, "", "x.pk", "x.pk", 1},
        // No file argument: both names are asked for.
        {{}, "serif10\n\n", true, "Input file [.chr]: Output file [serif10.pk]: ",
         "serif10.chr", "serif10.pk", 0},
        {{"-s"}, "f\nout/g\n", true, "Input file [.chr]: Output file [f.pk]: ", "f.chr",
         "out/g.pk", 1},
        {{}, "verylongname.chr\r\n", true, "Input file [.chr]: Output file [verylongname.pk]: ",
         "verylongname.chr", "verylongname.pk", 0},
        // An empty reply, or no input at all: no name, no output prompt.
        {{}, "\n", false, "Input file [.chr]: ", "", "", 0},
        {{}, "", false, "Input file [.chr]: ", "", "", 0},
    };
    for (const Case& c : cases) {
        fake_console con(c.replies);
        file_names names = names_for(c.args);
        // Prompts appear only when no file argument is given; the output prompt offers the input's
        // name with the output extension.
        bool settled = get_input_name(names, ".chr");
        ASSERT_EQ(settled, c.settled) << c.replies;
        if (settled) {
            get_output_name(names, 2, ".pk");
            compose_input_name(names);
            EXPECT_EQ(names.cur_name, c.input);
            compose_output_name(names);
            EXPECT_EQ(names.cur_name, c.output);
        }
        // The option count is checked even when no name was settled.
        EXPECT_EQ(names.option_count, c.options);
        EXPECT_EQ(con.written(), c.prompts);
    }
}

TEST(FileNames, AbortMessagesNameTheCurrentFile)
{
    fake_console con("");
    file_names names;
    names.cur_name = "serif10.tfm";
    try {
        // Each abort writes its message naming cur_name and stops with exit code 4.
        abort_not_found(names);
        FAIL();
    } catch (const program_stop& stop) {
        EXPECT_EQ(stop.exit_code, 4);
    }
    names.cur_name = "/no/such/dir/x.pk";
    try {
        abort_no_output(names);
        FAIL();
    } catch (const program_stop& stop) {
        EXPECT_EQ(stop.exit_code, 4);
    }
    EXPECT_EQ(con.written(),
              "! File serif10.tfm not found\n! Unable to open output file /no/such/dir/x.pk\n");
}
