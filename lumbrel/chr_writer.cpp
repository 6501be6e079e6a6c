/*
 * Writes CHR text as nested parenthesised lists, with chr_level counting the open lists and
 * setting each line's indentation. The value forms are octal, character, decimal, real and string.
 * chr_open raises the level and chr_close lowers it before starting the next line, so a closing
 * line is indented for its enclosing list. The real and string writers call chr_close themselves.
 */
#include "chr_writer.h"

#include <algorithm>
#include <string>

namespace {

constexpr char hex_digits[] = "0123456789ABCDEF";

// Printable ASCII except the parentheses, which would end a CHR list.
bool plain(std::uint8_t c)
{
    // Takes 32..39 and 42..126, which leaves out 40 and 41. The quote 39 counts as plain and is
    // doubled in chr_string.
    return (c >= 32 && c <= 39) || (c >= 42 && c <= 126);
}

void write_unsigned(chr_writer& chr, std::uint64_t v)
{
    // Twenty digits hold the largest 64-bit value. Digits come out least significant first and are
    // written back in reverse.
    char digits[20];
    int n = 0;
    do {
        digits[n++] = static_cast<char>('0' + v % 10);
        v /= 10;
    } while (v != 0);
    while (n > 0)
        write_char(chr.file, digits[--n]);
}

// The real with unity u: the integer part, then as many fraction digits as are
// needed to tell the value from its neighbours at that precision.
void chr_real(chr_writer& chr, std::int64_t v, std::int64_t u)
{
    write_text(chr.file, " R ");
    if (v < 0) {
        write_char(chr.file, '-');
        v = -v;
    }
    write_unsigned(chr, static_cast<std::uint64_t>(v / u));
    // v becomes ten times the fraction plus half a unit of the first decimal place. v equal to 5
    // means the fraction is zero, so no point is written.
    v = (v % u) * 10 + 5;
    if (v != 5) {
        write_char(chr.file, '.');
        std::int64_t delta = 10;
        // delta is the precision reached so far. Once it exceeds u, v is lowered by half the
        // excess so the last digit rounds. Digits stop once v no longer exceeds delta.
        do {
            if (delta > u)
                v -= (delta - u) / 2;
            write_char(chr.file, static_cast<char>('0' + v / u));
            v = (v % u) * 10;
            delta *= 10;
        } while (v > delta);
    }
    chr_close(chr);
}

} // namespace

std::string_view chr_line_start(int level)
{
    // A line end and the indentation of the deepest level; each level takes its head.
    static const std::string line_starts =
        "\n" + std::string(chr_indent_per_level * chr_max_level, ' ');
    // Out-of-range levels are clamped. The result is a prefix of the shared string, e.g. level 2
    // gives 1 + 3 * 2 = 7 characters: the line end and six blanks.
    level = std::clamp(level, 0, chr_max_level);
    const std::size_t length = 1 + static_cast<std::size_t>(chr_indent_per_level * level);
    return std::string_view(line_starts).substr(0, length);
}

void chr_new_line(chr_writer& chr)
{
    write_text(chr.file, chr_line_start(chr.chr_level));
}

void chr_open(chr_writer& chr, std::string_view name)
{
    ++chr.chr_level;
    write_char(chr.file, '(');
    write_text(chr.file, name);
}

void chr_close(chr_writer& chr)
{
    // Lowered before the new line is written, so the next line is indented for the enclosing list.
    --chr.chr_level;
    write_char(chr.file, ')');
    chr_new_line(chr);
}

void chr_octal(chr_writer& chr, std::int32_t v)
{
    write_text(chr.file, " O ");
    // A negative value prints as its 32-bit two's-complement pattern. Eleven octal digits cover 32
    // bits.
    std::uint32_t u = static_cast<std::uint32_t>(v);
    char digits[11];
    int n = 0;
    do {
        digits[n++] = static_cast<char>('0' + (u & 7));
        u >>= 3;
    } while (u != 0);
    while (n > 0)
        write_char(chr.file, digits[--n]);
}

void chr_char_code(chr_writer& chr, int code)
{
    bool letter_or_digit = (code >= '0' && code <= '9') || (code >= 'A' && code <= 'Z') ||
                           (code >= 'a' && code <= 'z');
    if (letter_or_digit) {
        write_text(chr.file, " C ");
        write_char(chr.file, static_cast<char>(code));
    } else {
        chr_octal(chr, code);
    }
}

void chr_decimal(chr_writer& chr, std::int64_t v)
{
    write_text(chr.file, " D ");
    if (v < 0) {
        write_char(chr.file, '-');
        // Negated in unsigned arithmetic, so the most negative 64-bit value also prints.
        write_unsigned(chr, 0 - static_cast<std::uint64_t>(v));
    } else {
        write_unsigned(chr, static_cast<std::uint64_t>(v));
    }
}

void chr_fix_word(chr_writer& chr, std::int64_t v)
{
    chr_real(chr, v, fix_word_unity);
}

void chr_scaled(chr_writer& chr, std::int64_t v)
{
    chr_real(chr, v, scaled_unity);
}

void chr_string(chr_writer& chr, const std::uint8_t* bytes, std::size_t length,
                int name_length)
{
    // Room left on the line: the indentation of the enclosing lists, "(" and the
    // name are already written.
    int room = chr_line_width + 2 - chr_indent_per_level * chr.chr_level - name_length;
    std::size_t k = 0;
    while (k < length) {
        // Each piece is preceded by a blank, or by a new line when four or fewer columns are left.
        if (room > 4) {
            write_char(chr.file, ' ');
            --room;
        } else {
            chr_new_line(chr);
            room = chr_line_width - chr_indent_per_level * chr.chr_level;
        }
        if (plain(bytes[k])) {
            write_char(chr.file, '\'');
            room -= 2;  // both quotes
            do {
                if (bytes[k] == '\'') {
                    write_text(chr.file, "''");
                    room -= 2;
                } else {
                    write_char(chr.file, static_cast<char>(bytes[k]));
                    --room;
                }
                ++k;
            } while (room >= 2 && k < length && plain(bytes[k]));
            write_char(chr.file, '\'');
        } else {
            write_char(chr.file, 'H');
            --room;
            do {
                write_char(chr.file, hex_digits[bytes[k] >> 4]);
                write_char(chr.file, hex_digits[bytes[k] & 15]);
                room -= 2;
                ++k;
            } while (room >= 2 && k < length && !plain(bytes[k]));
        }
    }
    chr_close(chr);
}

void chr_text(chr_writer& chr, std::string_view text)
{
    write_text(chr.file, text);
}
