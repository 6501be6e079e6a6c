/*
 * Gathers the TFM search settings and turns them into path elements. Defaults come first,
 * texmf.cnf lines may replace them by priority, and environment variables then overwrite the
 * result. settle_root_and_temp fixes the directories that "~" and "%" expand to, so it has to run
 * before tfm_path_elements. texmf.cnf is scanned byte by byte, with a per-line state that is reset
 * at every line end.
 */
#include "search_config.h"

#include "platform.h"
#include "record_file.h"

namespace {

constexpr std::uint8_t carriage_return = 13;
constexpr std::uint8_t line_feed = 10;

char lower_case(char c)
{
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool is_letter(char c) { return c >= 'a' && c <= 'z'; }
bool is_digit(char c) { return c >= '0' && c <= '9'; }

std::string lower_case(std::string_view s)
{
    std::string result(s);
    for (char& c : result)
        c = lower_case(c);
    return result;
}

// Keys are matched in lower case, so "TFMfonts" and "tfmfonts" are the same key. An unknown key
// gives null, and its line is skipped.
setting* setting_for_key(search_settings& settings, std::string_view key)
{
    if (key == "tfmfonts")
        return &settings.tfm_fonts;
    if (key == "tempfonts")
        return &settings.temp_fonts;
    if (key == "texmf")
        return &settings.texmf;
    return nullptr;
}

// One line of texmf.cnf as it is read, character by character. A line is
// key[.qualifier]=value; the first character that does not fit ends the examination
// and the rest of the line is skipped, so blank lines, comments and lines with a
// blank before the "=" need no rule of their own.
enum class line_phase { key, qualifier, value, skip };

struct config_line {
    line_phase phase = line_phase::key;
    std::string key;        // lower case
    std::string qualifier;  // lower case
    bool qualified = false;
    setting* target = nullptr;
};

// The "=" ends the key: the value that follows replaces the setting's value only
// when this line ranks higher than whatever set it before.
void end_key(config_line& line, search_settings& settings)
{
    // Skip is the default outcome: only a known key that outranks the earlier setter switches the
    // line over to reading its value.
    line.phase = line_phase::skip;
    setting* target = setting_for_key(settings, line.key);
    if (target == nullptr)
        return;
    setting_priority priority =
        line.qualified ? setting_priority::program_line : setting_priority::general_line;
    // Equal priority does not replace. Of two general lines the first one wins, and a program line
    // beats any general line, whatever their order.
    if (priority <= target->priority)
        return;
    // The old value is cleared at the "=", so a line with an empty value leaves the setting empty.
    target->value.clear();
    target->priority = priority;
    line.target = target;
    line.phase = line_phase::value;
}

void take_char(config_line& line, char c, search_settings& settings,
               const std::string& lower_prog_name)
{
    char l = lower_case(c);
    switch (line.phase) {
    case line_phase::key:
        if (is_letter(l)) {
            // A key of more than 12 letters sends its line to skip.
            if (line.key.size() == max_key_letters)
                line.phase = line_phase::skip;
            else
                line.key += l;
        } else if (l == '.') {
            line.qualified = true;
            line.phase = line_phase::qualifier;
        } else if (l == '=') {
            end_key(line, settings);
        } else {
            line.phase = line_phase::skip;
        }
        break;
    case line_phase::qualifier:
        if (is_letter(l) || is_digit(l)) {
            if (line.qualifier.size() == max_qualifier)
                line.phase = line_phase::skip;
            else
                line.qualifier += l;
        } else if (l == '=' && line.qualifier == lower_prog_name) {
            // This is reached only when the qualifier equals the program name in lower case. Any
            // other qualifier skips the line, so another program's setting never applies.
            end_key(line, settings);
        } else {
            line.phase = line_phase::skip;  // another program's line, or not a line at all
        }
        break;
    // Characters beyond 255 are dropped. The value ends only at the line end, so trailing blanks
    // stay in it.
    case line_phase::value:
        // The value is taken as written: letter case and blanks are the user's.
        if (line.target->value.size() < max_setting_value)
            line.target->value += c;
        break;
    case line_phase::skip:
        break;
    }
}

} // namespace

void set_program_names(search_state& search, std::string_view program_path)
{
    path_parts parts = split_path(program_path);
    search.prog_name = parts.name.substr(0, max_prog_name);
    search.prog_parent = expand_path(parts.dir + "../");
}

search_settings default_settings(const search_state& search)
{
    search_settings settings;
    settings.temp_fonts.value = default_temp_fonts;
    // Two levels above the program's directory, since prog_parent is already one level above it.
    settings.texmf.value = expand_path(search.prog_parent + "../");
    return settings;
}

bool read_config_file(search_settings& settings, const std::string& path,
                      std::string_view prog_name)
{
    // Only an ordinary file counts: a directory or a device of that name is not a
    // configuration file, and reading it would fail or never end.
    if (!is_regular_file(path))
        return false;
    byte_file cnf;
    assign_file(cnf, path);
    if (!open_read(cnf))
        return false;
    const std::string lower_prog_name = lower_case(prog_name);
    config_line line;
    // Every carriage return or line feed starts a fresh line state. A CR LF pair therefore gives
    // an empty line in between, and a last line without a line end still counts.
    while (!at_end(cnf)) {
        char c = static_cast<char>(get_byte(cnf));
        if (c == carriage_return || c == line_feed)
            line = config_line{};
        else
            take_char(line, c, settings, lower_prog_name);
    }
    close_file(cnf);
    return true;
}

void read_configuration(search_settings& settings, const search_state& search)
{
    std::string config_dir = get_env("TeXMFcnf");
    // With TeXMFcnf unset or empty, the name stays bare, so texmf.cnf is opened relative to the
    // current directory.
    if (!config_dir.empty())
        append_backslash(config_dir);
    // The second place is tried only when the first gives no readable regular file; at most one
    // file is read.
    if (!read_config_file(settings, config_dir + std::string(config_file_name), search.prog_name))
        read_config_file(settings, search.prog_parent + std::string(config_file_name),
                         search.prog_name);
}

void environment_over_configuration(search_settings& settings, std::string_view prog_name)
{
    struct env_setting {
        std::string_view key;
        setting* target;
    };
    const env_setting overridden[] = {{"tempfonts", &settings.temp_fonts},
                                      {"TeXMF", &settings.texmf}};
    for (const env_setting& s : overridden) {
        // The qualified variable wins over the plain one, and an empty value counts as unset.
        std::string value = get_env(std::string(s.key) + "." + std::string(prog_name));
        if (value.empty())
            value = get_env(s.key);
        if (!value.empty())
            s.target->value = value;
    }
}

void settle_root_and_temp(search_state& search, const search_settings& settings)
{
    search.root_dir = settings.texmf.value;
    append_backslash(search.root_dir);
    std::string temp = settings.temp_fonts.value;
    // Only "~" is expanded here, since root_dir was set just before. A leading "%" stays as
    // written.
    if (!temp.empty() && temp[0] == '~')
        temp = expand_prefix(search, temp);
    append_backslash(temp);
    search.temp_dir = temp;
}

std::string expand_prefix(const search_state& search, std::string_view name)
{
    if (!name.empty() && name[0] == '~')
        return search.root_dir + std::string(name.substr(1));
    if (!name.empty() && name[0] == '%')
        return search.temp_dir + std::string(name.substr(1));
    return std::string(name);
}

void append_backslash(std::string& dir)
{
    if (dir.empty() || dir.back() != dir_separator)
        dir += dir_separator;
}

std::string tfm_env_level(std::string_view prog_name)
{
    std::string level = get_env("TFMfonts." + std::string(prog_name));
    if (level.empty())
        level = get_env("TFMfonts");
    return level;
}

namespace {

constexpr int path_level_count = 3;

bool is_element_separator(char c)
{
    return c == ';' || c == ':';
}

// Walks one level element by element, and each empty element brings in the whole next level in its
// place. For example, "a;;b" at level 1 with "c" at level 2 yields a, c, b. An entirely empty
// level is one empty element, so an unset TFMfonts gives all of level 2.
void expand_level(std::vector<std::string>& elements, const search_state& search,
                  const std::string_view (&levels)[path_level_count], int level_no)
{
    // A level is read only up to its first 255 characters.
    std::string_view level = levels[level_no].substr(0, max_setting_value);
    std::size_t start = 0;
    for (;;) {
        std::size_t end = start;
        while (end < level.size() && !is_element_separator(level[end]))
            ++end;
        if (end > start)
            elements.push_back(expand_prefix(search, level.substr(start, end - start)));
        else if (level_no + 1 < path_level_count)
            expand_level(elements, search, levels, level_no + 1);
        // A trailing separator is followed by one more, empty element, so "a;" at level 1 also
        // brings in all of level 2.
        if (end == level.size())
            break;
        start = end + 1;
    }
}

} // namespace

std::vector<std::string> tfm_path_elements(const search_state& search, std::string_view level1,
                                           std::string_view level2)
{
    // Level 3 is the built-in path, which has no empty elements, and the depth check stops the
    // recursion there in any case.
    const std::string_view levels[path_level_count] = {level1, level2, builtin_tfm_path};
    std::vector<std::string> elements;
    expand_level(elements, search, levels, 0);
    return elements;
}
