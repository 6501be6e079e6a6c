/*
 * Builds a fixed hash table of the CHR property names, then reads a name from the text and records
 * its code. init_property_names must run before any lookup. It puts each entry at its hashed slot,
 * stepping down to the previous slot on a collision, and lookup_property follows the same downward
 * path until it reaches an empty slot. read_property_name collects the name's characters and
 * passes them to that lookup.
 */
#include "property_names.h"

#include <cstring>

namespace {

struct name_entry {
    const char* name;
    std::uint8_t code;
};

// Entered in this order, COMMENT last.
constexpr name_entry entries[] = {
    {"CHECKSUM", prop_checksum},     {"DESIGNSIZE", prop_design_size},
    {"PREAMBLE", prop_preamble},     {"HPPP", prop_hppp},
    {"VPPP", prop_vppp},             {"RESOLUTION", prop_resolution},
    {"ASPECTRATIO", prop_aspect_ratio}, {"SPECIAL", prop_special},
    {"NUMSPECIAL", prop_num_special}, {"CHARACTER", prop_character},
    {"EXT", prop_ext},               {"CHARWD", prop_charwd},
    {"PIXWD", prop_pixwd},           {"CHARDX", prop_chardx},
    {"CHARDY", prop_chardy},         {"RASTER", prop_raster},
    {"XRASTER", prop_xraster},       {"RULE", prop_rule},
    {"INVERT", prop_invert},         {"COPY", prop_copy},
    {"XCOPY", prop_xcopy},           {"SHIFT", prop_shift},
    {"CLIP", prop_clip},             {"XREFLECT", prop_xreflect},
    {"YREFLECT", prop_yreflect},     {"XYEXCHANGE", prop_xyexchange},
    {"ENLARGE", prop_enlarge},       {"REDUCE", prop_reduce},
    {"CLEAN", prop_clean},           {"SAVE", prop_save},
    {"SWAP", prop_swap},             {"BIGPIXEL", prop_bigpixel},
    {"SKIP", prop_skip},             {"COMMENT", prop_comment},
};
// Leaves at least one of the 41 slots empty, so the probing in init_property_names always finds a
// free slot and the search in lookup_property always stops.
static_assert(sizeof entries / sizeof entries[0] < name_slots);

int name_hash(const char* name, int length)
{
    int h = 0;
    for (int k = 0; k < length; ++k)
        h = (2 * h + static_cast<unsigned char>(name[k])) % name_slots;
    return h;
}

int previous_slot(int h)
{
    // Probing steps downward and wraps from slot 0 to slot 40, the same order for entering and for
    // searching.
    return h == 0 ? name_slots - 1 : h - 1;
}

} // namespace

void init_property_names(property_names& names)
{
    std::memset(names.slot, 0, sizeof names.slot);
    for (std::size_t k = 0; k < sizeof entries / sizeof entries[0]; ++k) {
        int h = name_hash(entries[k].name, static_cast<int>(std::strlen(entries[k].name)));
        while (names.slot[h] != 0)
            h = previous_slot(h);
        // The index is stored plus 1, so that 0 keeps meaning an empty slot.
        names.slot[h] = static_cast<std::uint8_t>(k + 1);
    }
    names.cur_property = prop_comment;
}

int lookup_property(const property_names& names, const char* name, int length)
{
    for (int h = name_hash(name, length); names.slot[h] != 0; h = previous_slot(h)) {
        const name_entry& e = entries[names.slot[h] - 1];
        // Both the length and every byte must agree; any other entry on the same probe path is
        // passed over and the search goes on downward.
        if (std::strlen(e.name) == static_cast<std::size_t>(length) &&
            std::memcmp(e.name, name, static_cast<std::size_t>(length)) == 0)
            return e.code;
    }
    return unknown_property;
}

void read_property_name(chr_reader& r, property_names& names)
{
    ++r.scan_pos;  // the "("
    ++r.paren_level;
    r.scan_char = ' ';
    while (r.scan_char == ' ')
        next_char(r);
    if (r.scan_char != '(' && r.scan_char != ')')
        untake_char(r);

    // A name longer than the longest in the table must never match: its first letter
    // becomes an X and its last letters keep overwriting the eleventh.
    char name[longest_name];
    int length = 0;
    // The name is not zero-terminated; length carries its size into the lookup.
    for (next_name_char(r); r.scan_char != ' '; next_name_char(r)) {
        if (length == longest_name) {
            name[0] = 'X';
            name[longest_name - 1] = static_cast<char>(r.scan_char);
        } else {
            name[length++] = static_cast<char>(r.scan_char);
        }
    }
    int code = lookup_property(names, name, length);
    if (code == unknown_property) {
        scan_error(r, "Sorry, I don't know that property name");
        // Giving an unknown name the COMMENT code makes the caller skip its list, so reading goes
        // on after the error.
        code = prop_comment;
    }
    names.cur_property = static_cast<std::uint8_t>(code);
}
