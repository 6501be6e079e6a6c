// Fuzz target: the CHR file a user hands Kestrine, read through the real driver beside
// a fixed TFM file (the small font's: codes 0, 65, 66, 127 and 200 have widths, every
// other character of a CHR file is missing from it and takes a width slot of its
// own). The PK file it writes is limited like every output of the session, so a
// character whose raster commands ask for millions of rows stops at the limit.
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz_fonts.h"
#include "fuzz_session.h"
#include "kestrine/driver.h"

namespace {
std::string chr, out_pk;
}

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    start_fuzz_session("kestrine_chr");
    chr = session_file("fuzzfont.chr");
    out_pk = session_file("out.pk");
    put_file(session_file("fuzzfont.tfm"), fuzz_fonts::small_font_tfm());
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    put_file(chr, data, size);
    run_in_process<kestrine_run, run_kestrine>({"kestrine", chr, out_pk});
    return 0;
}
