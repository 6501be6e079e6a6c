// Fuzz target: the TFM file beside a font, read by both programs that read it here,
// each in its own way: Lumbrel with the small font's PK file (a complete,
// well-formed TFM file wanted), and Morvane with the PXL file Tessaro makes of that
// font (missing words read as 0, the header's strings become specials).
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "fuzz_fonts.h"
#include "fuzz_session.h"
#include "lumbrel/driver.h"
#include "morvane/driver.h"
#include "tessaro/driver.h"

namespace {
std::string tfm, pk, pxl, chr, out_pk;
}

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    start_fuzz_session("tfm");
    tfm = session_file("fuzzfont.tfm");
    pk = session_file("fuzzfont.pk");
    pxl = session_file("fuzzfont.pxl");
    chr = session_file("out.chr");
    out_pk = session_file("out.pk");
    put_file(pk, fuzz_fonts::small_font_pk());
    if (run_in_process<tessaro_run, run_tessaro>({"tessaro", pk, pxl}) != exit_normal) {
        std::fprintf(stderr, "fuzz_tfm: Tessaro could not convert the small font\n");
        std::abort();
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    put_file(tfm, data, size);
    run_in_process<lumbrel_run, run_lumbrel>({"lumbrel", pk, chr});
    run_in_process<morvane_run, run_morvane>({"morvane", pxl, out_pk}, "1500\n");
    return 0;
}
