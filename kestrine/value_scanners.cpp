/*
 * Scanners for the CHR property values listed in value_scanners.h, all reading through the run's
 * chr_reader. Each one passes the blanks and checks its form letter. It then takes digits or
 * string pieces with next_char and checks the limit after every digit, so an overlong number is
 * caught before it can overflow. A malformed value goes through value_error, and the scanner still
 * returns a value: 0, the minimum, or what was read. read_string leaves its result in run.string
 * instead of returning it.
 */
#include "value_scanners.h"

#include <string>

#include "driver.h"
#include "kestrine.h"

namespace {

bool is_paren(std::uint8_t c)
{
    return c == '(' || c == ')';
}

void pass_blanks(chr_reader& r)
{
    while (r.scan_char == ' ')
        next_char(r);
}

// The form letter has been taken: the blanks after it, up to the value.
void pass_form_letter(chr_reader& r)
{
    next_char(r);
    pass_blanks(r);
}

// The value of scan_char as a digit in the radix, or -1.
int digit_value(std::uint8_t c, int radix)
{
    // Lower-case letters give -1, and so does a digit too big for the radix: 'A' in radix 8 is 10,
    // which is not below 8.
    int d = c >= '0' && c <= '9' ? c - '0' : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
    return d < radix ? d : -1;
}

// Any mixture of blanks, "+" and "-" after the form letter; true when a "-" was seen.
bool read_signs(chr_reader& r)
{
    bool negative = false;
    do {
        next_char(r);
        if (r.scan_char == '-') {
            negative = true;
            // Each sign becomes a blank so the loop goes on. Any single "-" makes the value
            // negative, so "D --5" reads as negative too.
            r.scan_char = ' ';
        } else if (r.scan_char == '+') {
            r.scan_char = ' ';
        }
    } while (r.scan_char == ' ');
    return negative;
}

void value_error(chr_reader& r, const std::string& message)
{
    scan_error(r, message);
    skip_to_parenthesis(r);
}

void store_string_byte(chr_string& s, std::uint8_t b)
{
    // The byte is written even past max_string, while the length stops growing at max_string + 1.
    // string_buf's two spare bytes hold that, and read_string sees the excess from the length.
    s.string_buf[s.string_len] = b;
    if (s.string_len <= max_string)
        ++s.string_len;
}

} // namespace

std::int32_t read_byte_value(kestrine_run& run)
{
    chr_reader& r = run.reader;
    pass_blanks(r);
    const std::uint8_t form = r.scan_char;
    pass_form_letter(r);
    std::int32_t value = 0;
    if (form == 'C') {
        if (r.scan_char >= '!' && r.scan_char <= '~' && !is_paren(r.scan_char))
            value = r.char_to_code[r.line_buf[r.scan_pos]];  // as written, case kept
        else
            value_error(r, "\"C\" value must be standard ASCII and not a paren");
    } else if (form == 'D' || form == 'O' || form == 'H') {
        const int radix = form == 'D' ? 10 : form == 'O' ? 8 : 16;
        for (;;) {
            int d = digit_value(r.scan_char, radix);
            if (d < 0) {
                if (!is_paren(r.scan_char))
                    untake_char(r);
                break;
            }
            // "D 256" is 25 before its last digit and then 256, which is reported and gives 0.
            value = radix * value + d;
            if (value > 255) {
                value_error(r, form == 'D'   ? "This value shouldn't exceed 255"
                               : form == 'O' ? "This value shouldn't exceed '377"
                                             : "This value shouldn't exceed \"FF");
                value = 0;
                break;
            }
            next_char(r);
        }
    } else {
        value_error(r, "You need \"C\" or \"D\" or \"O\" or \"H\" here");
    }
    r.scan_char = ' ';
    return value;
}

std::int32_t read_word_value(kestrine_run& run)
{
    chr_reader& r = run.reader;
    pass_blanks(r);
    const int radix = r.scan_char == 'H' ? 16 : r.scan_char == 'O' ? 8 : 0;
    if (radix == 0) {
        value_error(r, "An octal (\"O\") or hex (\"H\") value is needed here");
        return 0;
    }
    pass_form_letter(r);
    // The top 8 bits and the low 24 bits apart, so that nothing overflows.
    std::uint32_t hi = 0;
    std::uint32_t lo = 0;
    // The value is hi * 2^24 + lo, with lo below 2^24. radix * low_part is exactly 2^24 for 8 and
    // 16, so multiplying by the radix moves lo / low_part into hi. It also keeps radix * (lo %
    // low_part) + d below 2^24.
    const std::uint32_t low_part = (std::uint32_t{1} << 24) / static_cast<std::uint32_t>(radix);
    // Digits are tested in radix 16, so an 8 or 9 in an octal value is reported as an illegal
    // digit instead of ending the value.
    for (int d = digit_value(r.scan_char, 16); d >= 0; d = digit_value(r.scan_char, 16)) {
        hi = static_cast<std::uint32_t>(radix) * hi + lo / low_part;
        // hi above 255 means the value has reached 2^32. "H FFFFFFFF" ends with hi 255 and lo
        // FFFFFF in hex, and a ninth digit makes hi 4095.
        if (hi > 255) {
            value_error(r, radix == 8 ? "Sorry, the maximum octal value is O 37777777777"
                                      : "Sorry, the maximum hex value is H FFFFFFFF");
            hi = 0;
            lo = 0;
        } else if (d >= radix) {
            value_error(r, "Illegal digit");
        } else {
            lo = static_cast<std::uint32_t>(radix) * (lo % low_part) +
                 static_cast<std::uint32_t>(d);
            next_char(r);
        }
    }
    return static_cast<std::int32_t>((hi << 24) + lo);
}

std::int32_t read_integer(kestrine_run& run, std::int32_t minimum)
{
    chr_reader& r = run.reader;
    pass_blanks(r);
    std::int32_t value = 0;
    if (r.scan_char != 'D') {
        value_error(r, "A \"D\" value is needed here");
    } else {
        const bool negative = read_signs(r);
        while (r.scan_char >= '0' && r.scan_char <= '9') {
            value = 10 * value + (r.scan_char - '0');
            if (value > largest_magnitude) {
                value_error(r, "Constants must be less than " + std::to_string(largest_magnitude));
                value = 0;
                break;
            }
            next_char(r);
        }
        // 8388608 passes the loop only so that it can stand as -8388608. Without a "-" it is
        // reported here and gives 0.
        if (value == largest_magnitude && !negative) {
            value_error(r, "Integer constants must be less than " +
                               std::to_string(largest_magnitude));
            value = 0;
        }
        if (negative)
            value = -value;
    }
    if (value >= minimum)
        return value;
    // A value below a negative minimum is treated as cant_happen, not as an input error. Otherwise
    // it is reported with scan_error, which does not skip to a parenthesis, and the minimum is
    // returned.
    if (minimum < 0)
        cant_happen(run, "get integer");
    scan_error(r, "You need a number not less than " + std::to_string(minimum) + " here");
    return minimum;
}

std::int32_t read_fixed(kestrine_run& run, std::int64_t unity)
{
    chr_reader& r = run.reader;
    // The integer part is kept so that whole * unity fits in 32 bits. With a unity of 16 it may be
    // at most 134217727, and limit reads 134217728.
    const std::int64_t largest = INT32_MAX / unity;  // of the integer part
    const std::string limit = std::to_string(largest + 1);
    pass_blanks(r);
    if (r.scan_char != 'R' && r.scan_char != 'D') {
        value_error(r, "An \"R\" or \"D\" value is needed here");
        return 0;
    }
    const bool negative = read_signs(r);
    std::int64_t whole = 0;
    while (r.scan_char >= '0' && r.scan_char <= '9') {
        whole = 10 * whole + (r.scan_char - '0');
        if (whole > largest) {
            value_error(r, "Constants must be less than " + limit);
            whole = 0;
            break;
        }
        next_char(r);
    }
    // Seven fraction digits at most, rounded exactly to a multiple of 1/unity.
    std::int64_t fraction = 0;
    if (r.scan_char == '.') {
        constexpr int held_digits = 7;
        std::int64_t digits[held_digits];
        int held = 0;
        next_char(r);
        while (r.scan_char >= '0' && r.scan_char <= '9') {
            // Digits after the seventh are passed but dropped.
            if (held < held_digits)
                digits[held++] = (r.scan_char - '0') * 2 * unity;
            next_char(r);
        }
        // Each held digit was stored times 2 * unity. Folding them from the last with a / 10 gives
        // about 20 * unity times the fraction, and (a + 10) / 20 rounds that. With unity 16, ".25"
        // gives a = 64 + 160 / 10 = 80, and a fraction of 90 / 20 = 4.
        std::int64_t a = 0;
        while (held > 0)
            a = digits[--held] + a / 10;
        fraction = (a + 10) / 20;
    }
    std::int64_t value;
    // A fraction that rounds up to a whole unity would carry the integer part past largest, so it
    // is reported.
    if (fraction >= unity && whole == largest) {
        value_error(r, "Real constants must be less than " + limit);
        value = fraction;
    } else {
        value = whole * unity + fraction;
    }
    return static_cast<std::int32_t>(negative ? -value : value);
}

void read_string(kestrine_run& run)
{
    chr_reader& r = run.reader;
    chr_string& s = run.string;
    // Pieces are joined until a parenthesis ends the value. An error skips to a parenthesis, so it
    // also ends the loop.
    s.string_len = 0;
    do {
        pass_blanks(r);
        if (r.scan_char == '\'') {
            while (next_string_char(r))
                store_string_byte(s, r.string_byte);
            if (r.scan_char == '\'')
                r.scan_char = ' ';  // the closing quote
            else
                value_error(r, "Missing string delimiter");
        } else if (r.scan_char == 'H') {
            pass_form_letter(r);
            while (next_hex_byte(r))
                store_string_byte(s, r.string_byte);
            // The character that ended the digits begins the next piece.
            if (r.scan_char != ' ' && !is_paren(r.scan_char))
                next_char(r);
        } else if (!is_paren(r.scan_char)) {
            value_error(r, "You need \"'\" or \"H\" here");
        }
    } while (!is_paren(r.scan_char));
    // Only an excess of bytes brings string_len to max_string + 1. The string is then cut to its
    // first max_string bytes.
    if (s.string_len > max_string) {
        scan_error(r, "Sorry, this string was too large for me");
        s.string_len = max_string;
    }
}
