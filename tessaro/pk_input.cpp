#include "pk_input.h"

#include "driver.h"

std::uint8_t next_pk_byte(tessaro_run& run)
{
    if (at_end(run.pk_file))
        bad_pk(run, "Unexpected end of file");
    return get_byte(run.pk_file);
}

std::uint32_t pk_unsigned(tessaro_run& run, int bytes)
{
    pk_byte_source source{run};
    return pk_unsigned_bytes(source, bytes);
}

std::int32_t pk_signed(tessaro_run& run, int bytes)
{
    pk_byte_source source{run};
    return pk_signed_bytes(source, bytes);
}
