// Fuzz target: the PXL file a user hands Morvane, read through the real driver beside
// a fixed TFM file that has every code, with 1500 (300 dots per inch) as the reply
// when the file asks for its magnification.
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz_fonts.h"
#include "fuzz_session.h"
#include "morvane/driver.h"

namespace {
std::string pxl, out_pk;
}

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    start_fuzz_session("morvane_pxl");
    pxl = session_file("fuzzfont.pxl");
    out_pk = session_file("out.pk");
    put_file(session_file("fuzzfont.tfm"), fuzz_fonts::every_code_tfm());
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    put_file(pxl, data, size);
    run_in_process<morvane_run, run_morvane>({"morvane", pxl, out_pk}, "1500\n");
    return 0;
}
