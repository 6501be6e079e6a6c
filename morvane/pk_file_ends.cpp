#include "pk_file_ends.h"

#include <string>
#include <string_view>

#include "pk_format.h"
#include "pk_output.h"
#include "terminal.h"

namespace {

constexpr std::string_view pk_comment = "MORVANE 2.3 output";
constexpr std::string_view coding_scheme_keyword = "codingscheme ";
constexpr std::string_view identifier_keyword = "identifier ";
constexpr std::string_view face_keyword = "fontfacebyte";

// Where the header's strings lie in header_bytes (header words 2 to 17), each a
// length byte followed by the text, and the header length that holds each.
constexpr int coding_scheme_at = 0;      // header words 2 to 11
constexpr int coding_scheme_limit = 40;  // the length must be below this
constexpr int coding_scheme_words = 12;
constexpr int family_at = 40;            // header words 12 to 16
constexpr int family_limit = 20;
constexpr int family_words = 17;
constexpr int face_at = 63;              // the last byte of header word 17
constexpr int face_words = 18;

constexpr int printable_first = 32;
constexpr int printable_last = 126;

void fixed_text(morvane_run& run, std::string_view text)
{
    for (char c : text)
        pk_out1(run.pk_file, run.ascii_map[static_cast<std::uint8_t>(c)]);
}

// xxx1 with a keyword followed by a string of the TFM header taken as it is.
void string_special(morvane_run& run, std::string_view keyword, int at, int length)
{
    pk_out1(run.pk_file, pk_xxx1);
    pk_out1(run.pk_file, static_cast<std::int64_t>(keyword.size()) + length);
    fixed_text(run, keyword);
    for (int k = 1; k <= length; ++k)
        pk_out1(run.pk_file, run.tfm.header_bytes[at + k]);
}

} // namespace

void build_ascii_map(morvane_run& run)
{
    for (int c = 0; c < 256; ++c)
        run.ascii_map[c] = static_cast<std::uint8_t>(c >= printable_first && c <= printable_last ? c : ' ');
}

void write_pk_preamble(morvane_run& run)
{
    byte_file& pk = run.pk_file;
    pk_out1(pk, pk_pre);
    pk_out1(pk, pk_id);
    pk_out1(pk, static_cast<std::int64_t>(pk_comment.size()));
    fixed_text(run, pk_comment);
    pk_out4(pk, trailer_design_size(run));
    pk_out4(pk, trailer_checksum(run));
    pk_out4(pk, run.hppp);
    pk_out4(pk, run.hppp);
}

void write_pk_specials(morvane_run& run)
{
    byte_file& pk = run.pk_file;
    const std::int32_t lh = run.tfm.header_length;
    const std::uint8_t* header = run.tfm.header_bytes;
    const int scheme = header[coding_scheme_at];
    if (lh >= coding_scheme_words && scheme > 0 && scheme < coding_scheme_limit)
        string_special(run, coding_scheme_keyword, coding_scheme_at, scheme);
    const int family = header[family_at];
    if (lh >= family_words && family > 0 && family < family_limit)
        string_special(run, identifier_keyword, family_at, family);
    if (lh >= face_words) {
        pk_out1(pk, pk_xxx1);
        pk_out1(pk, static_cast<std::int64_t>(face_keyword.size()));
        fixed_text(run, face_keyword);
        // The face byte as a scaled number: face x 65536.
        pk_out1(pk, pk_yyy);
        pk_out4(pk, std::int64_t{header[face_at]} << 16);
    }
    pk_out1(pk, pk_post);
    term_line(" ");
    while (file_position(pk) % 4 != 0)
        pk_out1(pk, pk_no_op);
    term_line(std::to_string(file_position(pk)) + " bytes written to packed file.");
}
