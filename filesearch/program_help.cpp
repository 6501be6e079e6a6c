/*
 * Writes a program's --help or --version answer from its program_help. write_help prints the usage
 * and purpose lines, then the option and file arguments in two columns, and the TFM search lines
 * only for programs that read TFM files.
 */
#include "program_help.h"

#include <algorithm>
#include <string>

#include "terminal.h"

namespace {

constexpr std::size_t placeholder_column = 9;

// ".pk" -> "<pk>"
std::string placeholder(std::string_view ext)
{
    // Only a leading dot is dropped, so "pk" also gives "<pk>".
    if (!ext.empty() && ext.front() == '.')
        ext.remove_prefix(1);
    return "<" + std::string(ext) + ">";
}

// "  <pk>     text": the argument and what it is, in two columns.
void argument_line(std::string_view argument, std::string_view text)
{
    std::string line = "  " + std::string(argument);
    // The text starts at column 11: "  <pk>" (6 characters) is padded to 11. An argument of 11
    // characters or more still gets one space before the text.
    line.resize(std::max(line.size() + 1, placeholder_column + 2), ' ');
    term_line(line + std::string(text));
}

void continuation_line(std::string_view text)
{
    // Indented to the same column as the text of argument_line.
    term_line(std::string(placeholder_column + 2, ' ') + std::string(text));
}

void write_help(const program_help& help)
{
    const std::string input = placeholder(help.input_ext);
    const std::string output = placeholder(help.output_ext);
    term_line(help.usage);
    term_line(help.purpose);
    if (!help.option.empty())
        argument_line(help.option, help.option_text);
    argument_line(input, "the file to read; \"" + std::string(help.input_ext) +
                             "\" is added to a name without an extension");
    argument_line(output, "the file to write: a name, an extension, or a directory "
                          "ending in /;");
    continuation_line("by default the input's name with \"" + std::string(help.output_ext) +
                      "\", in the current directory");
    term_line("Without " + input + ", both names are asked for.");
    if (help.reads_tfm) {
        term_line("The TFM file <name>.tfm is looked for in the current directory, then "
                  "along the");
        term_line("path in TFMFONTS (dir// is dir and all below it), else that of "
                  "texmf.cnf, else");
        term_line("two levels below $TEXMF/fonts/tfm; see man " + std::string(help.name) + ".");
    }
    term_line("As the first argument, --help shows this text and --version the version.");
}

} // namespace

bool answer_help_or_version(int argc, char** argv, const program_help& help)
{
    // Only argument 1 is examined; with no arguments there is nothing to answer.
    if (argc < 2)
        return false;
    const std::string_view first = argv[1];
    if (first == "--version") {
        term_line(help.banner);
        return true;
    }
    if (first == "--help") {
        write_help(help);
        return true;
    }
    return false;
}
