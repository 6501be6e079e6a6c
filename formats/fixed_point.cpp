#include "fixed_point.h"

#include <cstdio>

std::string fixed_decimal(double x, int places)
{
    if (!std::isfinite(x)) {
        char text[16];
        std::snprintf(text, sizeof text, "%.*f", places, x);
        return text;
    }
    // The decimal expansion of a double is finite; printf writes it exactly when asked
    // for enough digits, so the digits dropped below tell a true half from a near one.
    constexpr int exact_digits = 1100;
    constexpr int max_places = 9;
    places = places < 0 ? 0 : places > max_places ? max_places : places;
    // A sign, 309 digits before the point, the point, the digits after it, a 0 byte.
    char text[1 + 309 + 1 + max_places + exact_digits + 1];
    std::snprintf(text, sizeof text, "%.*f", places + exact_digits, x);
    std::string s(text);

    const std::size_t point = s.find('.');
    const std::size_t first_dropped = point + 1 + static_cast<std::size_t>(places);
    const bool round_up = s[first_dropped] >= '5';  // the magnitude grows: away from zero
    s.resize(places > 0 ? first_dropped : point);
    if (round_up) {
        std::size_t k = s.size();
        for (;;) {
            if (k == 0 || s[k - 1] == '-') {
                s.insert(k, 1, '1');
                break;
            }
            --k;
            if (s[k] == '.')
                continue;
            if (s[k] != '9') {
                ++s[k];
                break;
            }
            s[k] = '0';
        }
    }
    return s;
}
