// The value scanners and property names of Kestrine's CHR reader: every form letter,
// limit and message, each value read from a small CHR text with the reader standing
// where a property's values begin.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

#include "kestrine.h"
#include "run_program.h"
#include "terminal.h"

namespace {

// One scan's result. value is whatever the scan callable returns, which the string and name tests
// use for their own purposes, and the other two fields are filled after the scan whether or not it
// reported anything.
struct scanned {
    std::int64_t value = 0;
    std::string terminal;   // what the reader reported
    std::string string;     // read_string's bytes
};

// Reads text with scan as a fresh run would, right after a property name.
template <class Scan>
scanned scan_text(const std::string& text, Scan scan)
{
    // Each call builds its own directory and run, so no reader position, paren level or string
    // buffer carries over from one case to the next.
    temp_dir dir;
    write_file(dir / "values.chr", text);
    auto run = std::make_unique<kestrine_run>();
    build_char_to_code(run->reader);
    init_property_names(run->properties);
    // A failed open is only recorded as a failure, so the scan below still runs and its own
    // expectations may fail too.
    EXPECT_TRUE(open_text_reader(run->reader.chr_file, run->reader.text, dir / "values.chr"));
    // Everything the reader reports during the scan goes to this temporary file instead of the
    // console. The old stream is put back before the file is read.
    std::FILE* out = std::tmpfile();
    std::FILE* terminal_out = console.out;
    console.out = out;
    scanned s;
    s.value = scan(*run);
    console.out = terminal_out;
    // The write position sits at the file's end after the scan, so without the rewind fgetc would
    // meet EOF at once and terminal would stay empty.
    std::rewind(out);
    for (int c; (c = std::fgetc(out)) != EOF;)
        s.terminal.push_back(static_cast<char>(c));
    std::fclose(out);
    // The bytes are taken by string_len, so a string cut short by an error is still compared byte
    // for byte.
    s.string.assign(reinterpret_cast<const char*>(run->string.string_buf),
                    static_cast<std::size_t>(run->string.string_len));
    return s;
}

// An empty terminal means that the scan must report nothing at all.
struct value_case {
    const char* text;
    std::int64_t value;
    std::string terminal;
};

// A message with the position display of a one-line text: the taken part of the
// line, then blanks under it and the rest.
std::string shown(const std::string& message, const std::string& taken, const std::string& rest,
                  int line = 1)
{
    return message + " (line " + std::to_string(line) + ").\n" + taken + " \n" +
           std::string(taken.size(), ' ') + rest + " \n";
}

template <class Scan>
void check_cases(const value_case* first, const value_case* last, Scan scan)
{
    // Every expectation is streamed with the case's text, so a failure names its input.
    for (const value_case* c = first; c != last; ++c) {
        scanned s = scan_text(c->text, scan);
        EXPECT_EQ(s.value, c->value) << c->text;
        EXPECT_EQ(s.terminal, c->terminal) << c->text;
    }
}

} // namespace

TEST(KestrineValues, Bytes)
{
    // Each case that reports a message returns 0. "C )" shows that the blank after C is read as
    // the character itself and is refused.
    const value_case cases[] = {
        {"D 255)", 255, ""},
        {"D 256)", 0, shown("This value shouldn't exceed 255", "D 256", ")")},
        {"O 400)", 0, shown("This value shouldn't exceed '377", "O 400", ")")},
        {"H 100)", 0, shown("This value shouldn't exceed \"FF", "H 100", ")")},
        {"D)", 0, ""},
        {"O 101)", 65, ""},
        {"H 41)", 65, ""},
        {"C A)", 65, ""},
        {"c a)", 97, ""},  // the form letter's case is folded, the character's is not
        {"C )", 0, shown("\"C\" value must be standard ASCII and not a paren", "C ", ")")},
        {"X 5)", 0, shown("You need \"C\" or \"D\" or \"O\" or \"H\" here", "X 5", ")")},
        {"D 6\n5)", 65, ""},
    };
    check_cases(std::begin(cases), std::end(cases), [](kestrine_run& run) { return read_byte_value(run); });
}

TEST(KestrineValues, Words)
{
    // O 37777777777 and H FFFFFFFF are both 2^32 - 1, and both come back as -1, so the 32-bit
    // pattern is returned signed. H 5397F is 5*65536 + 3*4096 + 9*256 + 7*16 + 15 = 342399. "D 5"
    // is refused right after its form letter.
    const value_case cases[] = {
        {"O 37777777777)", -1, ""},
        {"H FFFFFFFF)", -1, ""},
        {"H 5397F)", 342399, ""},
        {"O 40000000000)", 0,
         shown("Sorry, the maximum octal value is O 37777777777", "O 40000000000", ")")},
        {"H 100000000)", 0, shown("Sorry, the maximum hex value is H FFFFFFFF", "H 100000000", ")")},
        {"O 8)", 0, shown("Illegal digit", "O 8", ")")},
        {"D 5)", 0, shown("An octal (\"O\") or hex (\"H\") value is needed here", "D", " 5)")},
    };
    check_cases(std::begin(cases), std::end(cases), [](kestrine_run& run) { return read_word_value(run); });
}

TEST(KestrineValues, Integers)
{
    // The second argument of read_integer is the lower bound, here -2^23. A minus among the signs
    // makes the number negative even when more signs follow, as "D - - 5" and "D+-+3" show.
    const value_case cases[] = {
        {"D -8388608)", -8388608, ""},
        {"D 8388607)", 8388607, ""},
        {"D 8388608)", 0, shown("Integer constants must be less than 8388608", "D 8388608", ")")},
        {"D 8388609)", 0, shown("Constants must be less than 8388608", "D 8388609", ")")},
        {"D - - 5)", -5, ""},
        {"D+-+3)", -3, ""},
        {"D)", 0, ""},
        {"D 12\n   34)", 1234, ""},  // a number goes on across a line end
        {"5)", 0, shown("A \"D\" value is needed here", "5", ")")},
    };
    check_cases(std::begin(cases), std::end(cases),
                [](kestrine_run& run) { return read_integer(run, -8388608); });

    // A value below the bound is reported and replaced by the bound itself, so "D 0" returns 1.
    const value_case at_least_one[] = {
        {"D 1)", 1, ""},
        {"D 0)", 1, shown("You need a number not less than 1 here", "D 0", ")")},
    };
    check_cases(std::begin(at_least_one), std::end(at_least_one),
                [](kestrine_run& run) { return read_integer(run, 1); });
}

TEST(KestrineValues, Reals)
{
    // With a scale of 2^20, 0.9999 * 1048576 = 1048471.1 rounds to 1048471, and -0.5 becomes
    // -524288. Eight nines round the fraction up to a whole one, which pushes the value to 2048
    // and gives its own message.
    const value_case fix_words[] = {
        {"R 2047.9999)", 2047 * 1048576 + 1048471, ""},
        {"R 2047.99999999)", 1048576,
         shown("Real constants must be less than 2048", "R 2047.99999999", ")")},
        {"R 2048)", 0, shown("Constants must be less than 2048", "R 2048", ")")},
        {"R -0.5)", -524288, ""},
    };
    check_cases(std::begin(fix_words), std::end(fix_words),
                [](kestrine_run& run) { return read_fixed(run, 1 << 20); });

    // The limit is 2^31 divided by the scale: 2048 for 2^20 and 32768 for 2^16. For .3, 0.3 *
    // 65536 = 19660.8 rounds to 19661. For .00001, 0.655 rounds up to 1. A D value is also taken:
    // 2 * 65536 = 131072.
    const value_case scaled[] = {
        {"R 0.5)", 32768, ""},
        {"R -1.25)", -81920, ""},
        {"R .3)", 19661, ""},
        {"R 1.23456789)", 65536 + 15373, ""},  // only the digits 2345678 count
        {"R .00001)", 1, ""},
        {"R 1.0000001)", 65536, ""},
        {"R 5.)", 327680, ""},
        {"R)", 0, ""},
        {"R - - 1)", -65536, ""},
        {"D 2)", 131072, ""},
        {"R 32768)", 0, shown("Constants must be less than 32768", "R 32768", ")")},
        {"X 1)", 0, shown("An \"R\" or \"D\" value is needed here", "X", " 1)")},
    };
    check_cases(std::begin(scaled), std::end(scaled),
                [](kestrine_run& run) { return read_fixed(run, 1 << 16); });
}

TEST(KestrineValues, Strings)
{
    struct Case {
        std::string text;
        std::string bytes;
        std::string terminal;
    };
    const std::string long_text(600, 'x');
    // Quoted and H pieces join into one string, and a doubled quote inside quotes gives one quote.
    // A lone hex digit is completed with a zero, so "H4" gives 0x40, '@'. A line end or paren
    // inside quotes stops the string and keeps the bytes read so far.
    const Case cases[] = {
        {"'ab' 'cd')", "abcd", ""},
        {"'It''s')", "It's", ""},
        {"'ab' H6364 'e')", "abcde", ""},
        {"H41 42)", "A", shown("You need \"'\" or \"H\" here", "H41 4", "2)")},
        {"h4F'x')", "Ox", ""},
        {"H4 )", "@", ""},
        {"H4G)", "@", shown("You need a hexadecimal digit here", "H4G", ")")},
        {"'ab\n)", "ab", shown("Missing string delimiter", "'ab", "")},
        {"'ab(')", "ab", shown("Missing string delimiter", "'ab", "(')")},
        {"x)", "", shown("You need \"'\" or \"H\" here", "x", ")")},
        {"\n  'ab'\n  'cd')", "abcd", ""},
        {")", "", ""},
    };
    for (const Case& c : cases) {
        scanned s = scan_text(c.text, [](kestrine_run& run) {
            read_string(run);
            return 0;
        });
        EXPECT_EQ(s.string, c.bytes) << c.text;
        EXPECT_EQ(s.terminal, c.terminal) << c.text;
    }

    // 600 bytes in quoted pieces of 60: the first 512 are kept.
    std::string pieces;
    for (int k = 0; k < 10; ++k)
        pieces += "'" + std::string(60, 'x') + "'\n";
    scanned s = scan_text(pieces + ")", [](kestrine_run& run) {
        read_string(run);
        return 0;
    });
    EXPECT_EQ(s.string, std::string(512, 'x'));
    EXPECT_EQ(s.terminal, shown("Sorry, this string was too large for me", "", ")", 11));
}

TEST(KestrineValues, PropertyNames)
{
    struct Case {
        const char* text;
        int code;
        bool known;
    };
    // Codes are the reader's cur_property values. COMMENT gives 0 yet counts as known, while an
    // unknown name also gives 0 but reports a message. Case is folded, blanks and line ends before
    // the name are skipped, and only whole names match.
    const Case cases[] = {
        {"(CHARACTER C A)", 12, true},
        {"(character c a)", 12, true},
        {"(  \n  XyExChAnGe)", 40, true},
        {"(ASPECTRATIO R 1)", 7, true},
        {"(COMMENT x)", 0, true},
        {"(SKIP D 1)", 50, true},
        {"(CHARACTERS C A)", 0, false},
        {"(ASPECTRATIOX R 1)", 0, false},  // its first 11 letters would be a name
        {"(XASPECTRATIO R 1)", 0, false},
        {"(RASTER5)", 30, true},           // a name ends at the first non-letter
    };
    for (const Case& c : cases) {
        scanned s = scan_text(c.text, [](kestrine_run& run) {
            // next_char takes the opening paren. After the name is read, the paren level must be 1
            // whether the name is known or not.
            next_char(run.reader);
            read_property_name(run.reader, run.properties);
            EXPECT_EQ(run.reader.paren_level, 1);
            return run.properties.cur_property;
        });
        EXPECT_EQ(s.value, c.code) << c.text;
        // Only the message's start is checked, since its position display differs from case to
        // case.
        EXPECT_EQ(s.terminal.starts_with("Sorry, I don't know that property name (line "), !c.known)
            << c.text;
    }
}
