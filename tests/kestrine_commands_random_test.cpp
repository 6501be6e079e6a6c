// Random CHARACTER lists against a model: random rasters drawn by RASTER and XRASTER
// (quoted rows, hexadecimal rows, SKIP), RULE, INVERT, COPY and XCOPY, then edited by
// random sequences of every raster command, compiled by Kestrine; the black pixels of
// every character and the whole terminal (the progress line, the "Global raster"
// lines, the refusals and the arguments below their limits) must be what a plain model
// on sets of pixels gives. Some characters are first shifted close to the coordinate
// limits, where the commands that would cross them are refused.
//
// The suite runs a few thousand characters; KESTRINE_RANDOM_CHARACTERS=n runs n (in
// files of 500) and KESTRINE_RANDOM_SEED=s starts from another seed.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <map>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "kestrine_fixture.h"

using namespace kestrine_test;

namespace {

// The model: a raster is the set of its black pixels, each named by its upper-left
// corner (x, y); the pixel covers x to x + 1 and y - 1 to y.
using pixel = std::pair<std::int64_t, std::int64_t>;
using pixels = std::set<pixel>;

constexpr std::int64_t coordinate_limit = 2147483647;

struct box {
    std::int64_t left = 0, right = 0, bottom = 0, top = 0;  // edges, not pixels
};

box bounds(const pixels& p)
{
    box b{INT64_MAX, INT64_MIN, INT64_MAX, INT64_MIN};
    for (auto [x, y] : p) {
        b.left = std::min(b.left, x);
        b.right = std::max(b.right, x + 1);
        b.bottom = std::min(b.bottom, y - 1);
        b.top = std::max(b.top, y);
    }
    return b;
}

bool box_fits(const box& b)
{
    return b.left >= -coordinate_limit && b.right <= coordinate_limit &&
           b.right - b.left <= coordinate_limit && b.bottom >= -coordinate_limit &&
           b.top <= coordinate_limit && b.top - b.bottom <= coordinate_limit;
}

bool within_limits(const pixels& p)
{
    return p.empty() || box_fits(bounds(p));
}

bool near_origin(const pixels& p, std::int64_t reach)
{
    if (p.empty())
        return true;
    const box b = bounds(p);
    return b.left >= -reach && b.right <= reach && b.bottom >= -reach && b.top <= reach;
}

std::int64_t height_of(const pixels& p)
{
    if (p.empty())
        return 0;
    const box b = bounds(p);
    return b.top - b.bottom;
}

std::int64_t floor_div(std::int64_t n, std::int64_t d)
{
    return n / d - (n % d < 0 ? 1 : 0);
}

void paint(pixels& p, pixel q, bool invert)
{
    if (invert && p.count(q))
        p.erase(q);
    else
        p.insert(q);
}

pixels moved(const pixels& p, std::int64_t dx, std::int64_t dy)
{
    pixels r;
    for (auto [x, y] : p)
        r.insert({x + dx, y + dy});
    return r;
}

pixels clipped(const pixels& p, std::int64_t x0, std::int64_t y0, std::int64_t w, std::int64_t h)
{
    pixels r;
    for (auto [x, y] : p)
        if (x >= x0 && x < x0 + w && y <= y0 && y > y0 - h)
            r.insert({x, y});
    return r;
}

pixels x_reflected(const pixels& p)
{
    pixels r;
    for (auto [x, y] : p)
        r.insert({-x - 1, y});
    return r;
}

pixels y_reflected(const pixels& p)
{
    pixels r;
    for (auto [x, y] : p)
        r.insert({x, 1 - y});
    return r;
}

// Column x becomes row x + 1, row y column y - 1.
pixels exchanged(const pixels& p)
{
    pixels r;
    for (auto [x, y] : p)
        r.insert({y - 1, x + 1});
    return r;
}

pixels enlarged(const pixels& p, std::int64_t a, std::int64_t b)
{
    pixels r;
    for (auto [x, y] : p)
        for (std::int64_t i = 0; i < a; ++i)
            for (std::int64_t j = 0; j < b; ++j)
                r.insert({a * x + i, b * y - j});
    return r;
}

// Block (k, l) holds x from a*k to a*k + a and y from b*l to b*l + b.
pixels reduced(const pixels& p, std::int64_t a, std::int64_t b)
{
    std::map<pixel, std::int64_t> black;
    for (auto [x, y] : p)
        ++black[{floor_div(x, a), floor_div(y - 1, b)}];
    pixels r;
    for (auto [block, c] : black) {
        auto [k, l] = block;
        bool is_black = 2 * c > a * b;
        if (2 * c == a * b) {
            const std::int64_t right = a % 2 == 0 ? 1 : 0, below = b % 2 == 0 ? 1 : 0;
            std::int64_t window = 0;
            for (std::int64_t x = a * k; x < a * k + a + right; ++x)
                for (std::int64_t y = b * l + 1 - below; y <= b * l + b; ++y)
                    window += static_cast<std::int64_t>(p.count({x, y}));
            is_black = 2 * window > (a + right) * (b + below);
        }
        if (is_black)
            r.insert({k, l + 1});
    }
    return r;
}

pixels cleaned(const pixels& p)
{
    auto black = [&](std::int64_t x, std::int64_t y) { return p.count({x, y}) != 0; };
    auto row_of_three = [&](std::int64_t x, std::int64_t y, bool colour) {
        return black(x - 1, y) == colour && black(x, y) == colour && black(x + 1, y) == colour;
    };
    pixels r = p;
    for (auto [px, y] : p)
        for (std::int64_t x = px - 1; x <= px + 1; ++x) {
            const bool colour = black(x, y);
            if (black(x - 1, y) == !colour && black(x + 1, y) == !colour &&
                row_of_three(x, y + 1, !colour) && row_of_three(x, y - 1, !colour)) {
                if (colour)
                    r.erase({x, y});
                else
                    r.insert({x, y});
            }
        }
    return r;
}

pixels big_pixels(const pixels& p, const pixels& saved, std::int64_t m, std::int64_t o)
{
    pixels r;
    for (auto [x, y] : p)
        for (auto [sx, sy] : saved)
            r.insert({m * x + sx, o * y + sy});
    return r;
}

// The cells a raster takes in the store: a header for each group of equal adjacent
// rows (white rows inside included), two cells for each black run, and the end mark.
std::int64_t cells_of(const pixels& p)
{
    std::map<std::int64_t, std::vector<std::int64_t>, std::greater<>> rows;
    for (auto [x, y] : p)
        rows[y].push_back(x);  // the pixels come ordered by x
    std::int64_t cells = 1;
    const std::vector<std::int64_t>* previous = nullptr;
    std::int64_t previous_y = 0;
    for (const auto& [y, xs] : rows) {
        if (previous && previous_y - y > 1)
            ++cells, previous = nullptr;  // a group of white rows
        if (!previous || *previous != xs) {
            ++cells;
            for (std::size_t k = 0; k < xs.size(); ++k)
                if (k == 0 || xs[k] != xs[k - 1] + 1)
                    cells += 2;
        }
        previous = &xs;
        previous_y = y;
    }
    return cells;
}

constexpr std::int64_t max_row = 65535;

std::string show(const pixels& p)
{
    if (p.empty())
        return "(empty)\n";
    const box b = bounds(p);
    std::ostringstream out;
    out << "corner (" << b.left << ", " << b.top << ")\n";
    if (b.right - b.left > 120 || b.top - b.bottom > 120)
        return out.str() + "(too large to show)\n";
    for (std::int64_t y = b.top; y > b.bottom; --y) {
        out << '|';
        for (std::int64_t x = b.left; x < b.right; ++x)
            out << (p.count({x, y}) ? '*' : '.');
        out << "|\n";
    }
    return out.str();
}

// The terminal the run must show: the progress line of character codes, eight to a
// line, broken by every message.
struct terminal_model {
    std::string text;
    int count = 0;

    void entry(const std::string& e)
    {
        if (count == 8) {
            text += " \n";
            count = 1;
        } else {
            if (count > 0)
                text += " ";
            ++count;
        }
        text += e;
    }

    void own_line(const std::string& line)
    {
        if (count > 0)
            text += " \n";
        count = 0;
        text += line + "\n";
    }

    // A message at a line of the CHR file whose first `taken` characters are read.
    void message(const std::string& m, std::int64_t line_number, const std::string& line,
                 std::size_t taken)
    {
        own_line(m + " (line " + std::to_string(line_number) + ").");
        text += line.substr(0, taken) + " \n" + std::string(taken, ' ') + line.substr(taken) + " \n";
    }
};

const std::string too_large =
    "Sorry, this raster would be too large for me [largest_coordinate=2147483647]";

// Writes random CHARACTER lists and keeps the model's rasters, the expected terminal
// and the expected pixels of every character in step with them.
struct program_maker {
    std::mt19937_64 random;
    std::string chr;
    std::int64_t line_number = 0;   // lines written
    terminal_model terminal;
    std::vector<pixels> expected;   // per character
    std::vector<std::string> texts; // per character, for the failure report
    pixels current;
    pixels saved;                   // lives on from character to character
    std::size_t character_start = 0;

    explicit program_maker(std::uint64_t seed) : random(seed), chr(preamble_lists), line_number(4) {}

    std::int64_t pick(std::int64_t low, std::int64_t high)
    {
        return std::uniform_int_distribution<std::int64_t>(low, high)(random);
    }

    bool chance(int percent) { return pick(1, 100) <= percent; }

    void put(const std::string& text)
    {
        chr += text + "\n";
        ++line_number;
    }

    static std::string d(std::int64_t v) { return " D " + std::to_string(v); }

    // A command with integer arguments, on a line of its own; gives the line.
    std::string command(const std::string& name, const std::vector<std::int64_t>& args)
    {
        std::string line = "   (" + name;
        for (std::int64_t a : args)
            line += d(a);
        put(line + ")");
        return line + ")";
    }

    // The reader stands after the last integer (before the ")"): a refusal, or the last
    // argument below its limit.
    void message_at_end(const std::string& m, const std::string& line)
    {
        terminal.message(m, line_number, line, line.size() - 1);
    }

    // An argument below its limit, the argument at `index` of the line: the reader has
    // taken its digits and the blank after them (none after the last one).
    void below_limit(std::int64_t limit, const std::string& line, int index, int args)
    {
        std::size_t pos = 0;
        for (int k = 0; k <= index; ++k)
            pos = line.find(" D ", pos) + 3;
        while (pos < line.size() && line[pos] != ' ' && line[pos] != ')')
            ++pos;
        if (index < args - 1)
            ++pos;
        terminal.message("You need a number not less than " + std::to_string(limit) + " here",
                         line_number, line, pos);
    }

    // A result that leaves the limits is refused.
    void set_or_refuse(pixels result, const std::string& line)
    {
        if (within_limits(result))
            current = std::move(result);
        else
            message_at_end(too_large, line);
    }

    void report_saved()
    {
        if (saved.empty())
            terminal.own_line("Global raster is empty");
        else
            terminal.own_line("Global raster stored from " +
                              std::to_string(max_row - cells_of(saved) + 1) + " to " +
                              std::to_string(max_row));
    }

    // The rows of a RASTER or XRASTER list.
    void raster_list(bool invert)
    {
        const std::int64_t x = pick(-10, 10), y = pick(-10, 12);
        put(std::string(invert ? "   (XRASTER" : "   (RASTER") + d(x) + d(y));
        std::int64_t row = 0;
        std::string previous = "*";
        for (int rows = static_cast<int>(pick(0, 7)); rows > 0; --rows) {
            const int kind = static_cast<int>(pick(0, 9));
            if (kind == 0) {
                const std::int64_t skip = pick(0, 3);
                put("      (SKIP" + d(skip) + ")");
                row += skip;
                continue;
            }
            std::string row_pixels = previous;
            if (kind > 3) {
                row_pixels.clear();
                for (int n = static_cast<int>(pick(0, 11)); n > 0; --n)
                    row_pixels += chance(50) ? '*' : ' ';
            }
            previous = row_pixels;
            if (kind == 1 || kind == 9) {
                std::string hex = "      H";
                for (std::size_t k = 0; k < row_pixels.size(); k += 4) {
                    int digit = 0;
                    for (std::size_t b = 0; b < 4; ++b)
                        digit = 2 * digit + (k + b < row_pixels.size() && row_pixels[k + b] == '*');
                    hex += "0123456789ABCDEF"[digit];
                }
                put(hex);
            } else {
                put("      '" + row_pixels + "'");
            }
            for (std::size_t c = 0; c < row_pixels.size(); ++c)
                if (row_pixels[c] == '*')
                    paint(current, {x + static_cast<std::int64_t>(c), y - row}, invert);
            ++row;
        }
        put("      )");
    }

    void rule_list(bool invert)
    {
        const std::int64_t x = pick(-10, 10), y = pick(-10, 12), w = pick(1, 8),
                           h = chance(20) ? pick(10, 30) : pick(1, 5);
        command(invert ? "INVERT" : "RULE", {x, y, w, h});
        for (std::int64_t r = 0; r < h; ++r)
            for (std::int64_t c = 0; c < w; ++c)
                paint(current, {x + c, y - r}, invert);
    }

    // A COPY takes a time that grows with the rows it spans, white ones included: the
    // test keeps them few.
    bool copy_list(bool invert)
    {
        const std::int64_t x = pick(-6, 6), y = pick(-6, 6);
        pixels spanned = moved(saved, x, y);
        spanned.insert(current.begin(), current.end());
        if (height_of(spanned) > 4096)
            return false;
        command(invert ? "XCOPY" : "COPY", {x, y});
        for (const pixel& q : moved(saved, x, y))
            paint(current, q, invert);
        return true;
    }

    // One random command, or with drawing_only one of the raster lists; false when the
    // model says it would take the rasters beyond what the test keeps them to (far from
    // the store's size), and nothing is written.
    bool random_command(bool far, bool drawing_only = false)
    {
        // A raster list needs room for the raster it merges into and for the saved
        // raster: the test keeps both small.
        const bool drawing_allowed = !far && near_origin(current, 1 << 24) &&
                                     cells_of(current) + cells_of(saved) <= 4000;
        const int kind = static_cast<int>(drawing_only ? pick(0, 5) : pick(0, 20));
        const box b = bounds(current);
        switch (kind) {
        case 0:
        case 1:
            if (!drawing_allowed)
                return false;
            raster_list(kind == 1);
            return true;
        case 2:
        case 3:
            if (!drawing_allowed)
                return false;
            rule_list(kind == 3);
            return true;
        case 4:
        case 5:
            return drawing_allowed && copy_list(kind == 5);
        case 6: {
            const bool big = chance(10);
            const std::int64_t dx = big ? (chance(50) ? 8388607 : -8388608) : pick(-6, 6);
            const std::int64_t dy = big && chance(50) ? (chance(50) ? 8388607 : -8388608) : pick(-6, 6);
            shifts({{dx, dy}});
            return true;
        }
        case 7: {
            if (far && !chance(20))
                return false;
            const std::int64_t x = pick(-12, 12), y = pick(-12, 12);
            std::int64_t w = pick(0, 12), h = pick(0, 12);
            const std::string line = command("CLIP", {x, y, w, h});
            if (w < 1)
                below_limit(1, line, 2, 4);
            if (h < 1)
                below_limit(1, line, 3, 4);
            current = clipped(current, x, y, std::max<std::int64_t>(w, 1), std::max<std::int64_t>(h, 1));
            return true;
        }
        case 8:
            command("XREFLECT", {});
            current = x_reflected(current);
            return true;
        case 9:
            command("YREFLECT", {});
            current = y_reflected(current);
            return true;
        case 10: {
            pixels result = exchanged(current);
            if (cells_of(result) > 5000)
                return false;
            command("XYEXCHANGE", {});
            current = std::move(result);
            return true;
        }
        case 11: {
            if (current.size() > 300)
                return false;
            const std::int64_t a = pick(0, 3), bb = pick(1, 3);
            const std::string line = command("ENLARGE", {a, bb});
            if (a < 1)
                below_limit(1, line, 0, 2);
            set_or_refuse(enlarged(current, std::max<std::int64_t>(a, 1), bb), line);
            return true;
        }
        case 12: {
            const std::int64_t a = chance(10) ? pick(1, 8388607) : pick(0, 4);
            const std::int64_t bb = chance(10) ? pick(1, 8388607) : pick(1, 4);
            const std::int64_t aa = std::max<std::int64_t>(a, 1);
            // The block counts of one row of blocks: at most 8 cells a block column.
            if (!current.empty() && ((b.right - b.left) / aa + 3) * 8 > 30000)
                return false;
            const std::string line = command("REDUCE", {a, bb});
            if (a < 1)
                below_limit(1, line, 0, 2);
            current = reduced(current, aa, bb);
            return true;
        }
        case 13:
        case 14:
            command("CLEAN", {});
            current = cleaned(current);
            return true;
        case 15:
        case 16: {
            if (far || !near_origin(current, 1 << 24))
                return false;
            const bool swap = kind == 16;
            command(swap ? "SWAP" : "SAVE", {});
            if (swap && !current.empty())
                std::swap(current, saved);
            else if (swap)
                current = std::exchange(saved, {});
            else
                saved = std::exchange(current, {});
            report_saved();
            return true;
        }
        default: {
            if (!chance(40) || (saved.empty() && !chance(15)))
                return false;
            const box s = bounds(saved);
            const std::int64_t width = saved.empty() ? 0 : s.right - s.left;
            const std::int64_t height = saved.empty() ? 0 : s.top - s.bottom;
            std::int64_t m = chance(10) ? pick(0, width) : width + pick(0, 3);
            std::int64_t o = chance(10) ? pick(0, height) : height + pick(0, 3);
            if (chance(5))
                m = 8388607;
            if (chance(5))
                o = pick(1000000, 8388607);
            // A saved raster may be larger than any integer of the text.
            m = std::min<std::int64_t>(m, 8388607);
            o = std::min<std::int64_t>(o, 8388607);
            const std::int64_t mm = std::max(m, width), oo = std::max(o, height);
            if (current.size() * saved.size() > 3000)
                return false;
            pixels result = saved.empty() ? pixels{} : big_pixels(current, saved, mm, oo);
            if (cells_of(result) > 5000)
                return false;
            const std::string line = command("BIGPIXEL", {m, o});
            if (m < width)
                below_limit(width, line, 0, 2);
            if (o < height)
                below_limit(height, line, 1, 2);
            if (saved.empty())
                current.clear();
            else
                set_or_refuse(std::move(result), line);
            return true;
        }
        }
    }

    // SHIFTs one after the other, each refused when it would take the raster beyond
    // the limits; the pixels are moved once, by all that went through.
    void shifts(const std::vector<pixel>& steps)
    {
        box b = current.empty() ? box{} : bounds(current);
        std::int64_t x = 0, y = 0;
        for (auto [dx, dy] : steps) {
            const std::string line = command("SHIFT", {dx, dy});
            const box after{b.left + dx, b.right + dx, b.bottom + dy, b.top + dy};
            if (current.empty() || box_fits(after)) {
                b = after;
                x += dx;
                y += dy;
            } else {
                message_at_end(too_large, line);
            }
        }
        current = moved(current, x, y);
    }

    // SHIFTs by at most the largest integers, moving the raster by (dx, dy) in all.
    void shift_by(std::int64_t dx, std::int64_t dy)
    {
        std::vector<pixel> steps;
        while (dx != 0 || dy != 0) {
            const std::int64_t sx = std::clamp<std::int64_t>(dx, -8388608, 8388607);
            const std::int64_t sy = std::clamp<std::int64_t>(dy, -8388608, 8388607);
            steps.push_back({sx, sy});
            dx -= sx;
            dy -= sy;
        }
        shifts(steps);
    }

    void character(int n)
    {
        character_start = chr.size();
        put("(CHARACTER C A");
        put("   (EXT" + d(n) + ")");
        terminal.entry("'101." + std::to_string(n));
        current.clear();
        for (int k = static_cast<int>(pick(1, 3)); k > 0; --k)
            random_command(false, true);
        const bool far = !current.empty() && chance(10);
        if (far) {
            // Close to a corner of the limits: most SHIFTs go through, the last few
            // may not.
            const std::int64_t sx = pick(-1, 1), sy = pick(-1, 1);
            const pixel step{sx < 0 ? -8388608 : sx * 8388607, sy < 0 ? -8388608 : sy * 8388607};
            shifts(std::vector<pixel>(static_cast<std::size_t>(pick(250, 258)), step));
        }
        for (int k = static_cast<int>(pick(0, 9)); k > 0;)
            if (random_command(far))
                --k;
        // Back near the reference point and small enough to pack and show.
        if (!current.empty()) {
            const box b = bounds(current);
            if (!near_origin(current, 1 << 22))
                shift_by(-b.left, -b.top);
            const box c = bounds(current);
            if (c.right - c.left > 64 || c.top - c.bottom > 64) {
                command("CLIP", {c.left, c.top, 64, 64});
                current = clipped(current, c.left, c.top, 64, 64);
            }
        }
        put("   )");
        expected.push_back(current);
        texts.push_back(chr.substr(character_start));
    }
};

pixels pixels_of(const pk_decoded_char& c)
{
    pixels p;
    for (std::size_t r = 0; r < c.rows.size(); ++r)
        for (std::size_t k = 0; k < c.rows[r].size(); ++k)
            if (c.rows[r][k] == '*')
                p.insert({static_cast<std::int64_t>(k) - c.hoff,
                          static_cast<std::int64_t>(c.voff) + 1 - static_cast<std::int64_t>(r)});
    return p;
}

// The first line where the two texts differ, with a few lines around it.
std::string first_difference(const std::string& got, const std::string& want)
{
    const std::vector<std::string> a = split_lines(got), b = split_lines(want);
    std::size_t k = 0;
    while (k < a.size() && k < b.size() && a[k] == b[k])
        ++k;
    std::string report = "at terminal line " + std::to_string(k + 1) + "\n";
    for (std::size_t j = k >= 3 ? k - 3 : 0; j < k + 3; ++j)
        report += "  got:  " + (j < a.size() ? a[j] : "(none)") + "\n  want: " +
                  (j < b.size() ? b[j] : "(none)") + "\n";
    return report;
}

std::int64_t setting(const char* name, std::int64_t otherwise)
{
    const char* v = std::getenv(name);
    return v && *v ? std::strtoll(v, nullptr, 10) : otherwise;
}

} // namespace

TEST(KestrineCommandsRandom, CharactersMatchAPixelModel)
{
    const std::int64_t characters = setting("KESTRINE_RANDOM_CHARACTERS", 3000);
    const std::uint64_t seed = static_cast<std::uint64_t>(setting("KESTRINE_RANDOM_SEED", 20241212));
    constexpr std::int64_t per_file = 500;
    for (std::int64_t file = 0; file * per_file < characters; ++file) {
        program_maker maker(seed + static_cast<std::uint64_t>(file));
        const std::int64_t n = std::min(per_file, characters - file * per_file);
        for (std::int64_t k = 0; k < n; ++k)
            maker.character(static_cast<int>(k));
        maker.terminal.text += ".\n";
        SCOPED_TRACE("file " + std::to_string(file) + " of seed " + std::to_string(seed));

        outcome o = run_kestrine(maker.chr);
        ASSERT_EQ(o.run.exit_code, 0) << o.run.output.substr(0, 2000);
        const std::string terminal = o.run.output.substr(std::min(banner.size(), o.run.output.size()));
        ASSERT_TRUE(terminal == maker.terminal.text) << first_difference(terminal, maker.terminal.text);
        const pk_decoded_font font = pk_decode(o.out_file);
        ASSERT_EQ(font.chars.size(), maker.expected.size());
        for (std::size_t k = 0; k < font.chars.size(); ++k) {
            const pixels got = pixels_of(font.chars[k]);
            ASSERT_TRUE(got == maker.expected[k])
                << "character " << k << ":\n" << maker.texts[k] << "got\n" << show(got)
                << "expected\n" << show(maker.expected[k]);
        }
    }
}
