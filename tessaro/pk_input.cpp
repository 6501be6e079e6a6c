#include "pk_input.h"

#include <string>

#include "program_stop.h"
#include "terminal.h"

std::uint8_t next_pk_byte(tessaro_run& run)
{
    if (at_end(run.pk_file))
        bad_pk(run, "Unexpected end of file");
    return get_byte(run.pk_file);
}

std::uint32_t pk_unsigned(tessaro_run& run, int bytes)
{
    std::uint32_t value = 0;
    for (int k = 0; k < bytes; ++k)
        value = (value << 8) | next_pk_byte(run);
    return value;
}

std::int32_t pk_signed(tessaro_run& run, int bytes)
{
    std::uint32_t value = pk_unsigned(run, bytes);
    if (bytes < 4) {
        const std::uint32_t sign = std::uint32_t{1} << (8 * bytes - 1);
        if (value & sign)
            value |= ~((sign << 1) - 1);  // extend the sign to 32 bits
    }
    return static_cast<std::int32_t>(value);
}

void bad_pk(tessaro_run& run, std::string_view text)
{
    term_write(" Bad PK file: ");
    term_write(text);
    term_line("!");
    close_file(run.pxl_file);
    stop_program(exit_bad_font);
}
