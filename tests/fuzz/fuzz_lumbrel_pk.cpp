// Fuzz target: the PK file a user hands Lumbrel, read through the real driver beside
// a fixed TFM file (the small font's, so that most characters of a real font are
// missing from it and take width slots of their own).
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz_fonts.h"
#include "fuzz_session.h"
#include "lumbrel/driver.h"

namespace {
std::string pk, chr;
}

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    start_fuzz_session("lumbrel_pk");
    pk = session_file("fuzzfont.pk");
    chr = session_file("out.chr");
    put_file(session_file("fuzzfont.tfm"), fuzz_fonts::small_font_tfm());
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    put_file(pk, data, size);
    run_in_process<lumbrel_run, run_lumbrel>({"lumbrel", pk, chr});
    return 0;
}
