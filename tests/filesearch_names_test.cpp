#include <gtest/gtest.h>

#include "platform.h"

TEST(SplitPath, SplitsDirectoryNameAndExtension)
{
    struct Case { const char* path; const char* dir; const char* name; const char* ext; };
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
