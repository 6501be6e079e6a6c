// Fuzz target: the PK file a user hands Tessaro, read through the real driver.
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz_session.h"
#include "tessaro/driver.h"

namespace {
std::string pk, pxl;
}

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    start_fuzz_session("tessaro_pk");
    pk = session_file("fuzzfont.pk");
    pxl = session_file("out.pxl");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    put_file(pk, data, size);
    run_in_process<tessaro_run, run_tessaro>({"tessaro", pk, pxl});
    return 0;
}
