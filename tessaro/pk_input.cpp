/*
 * Hands the shared PK number readers a pk_byte_source over the run, whose next_byte is
 * next_pk_byte with its end-of-file stop.
 */
#include "pk_input.h"

#include "driver.h"

void pk_file_ended(tessaro_run& run)
{
    bad_pk(run, "Unexpected end of file");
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
