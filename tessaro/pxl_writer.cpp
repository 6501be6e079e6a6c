/*
 * Writes the PXL file strictly in file order: the identification word first, then raster words and
 * repeated rows as decoding delivers them, then one four-word directory entry per code from 0 to
 * max_code and a five-word trailer that ends with the identification word again.
 */
#include "pxl_writer.h"

void start_pxl(tessaro_run& run)
{
    put_word(run.pxl_file, pxl_id);
}

void write_raster_word(tessaro_run& run, std::uint32_t word)
{
    put_word(run.pxl_file, static_cast<std::int32_t>(word));
}

void write_raster_row(tessaro_run& run, std::int32_t row_words, std::int32_t copies)
{
    for (std::int32_t k = 0; k < copies; ++k)
        put_file_words(run.pxl_file, run.row_buffer.data(), static_cast<std::size_t>(row_words));
}

std::int32_t write_directory_and_trailer(tessaro_run& run)
{
    const std::int32_t dir = static_cast<std::int32_t>(file_position(run.pxl_file));
    for (std::int32_t c = 0; c <= run.max_code; ++c) {
        std::int32_t words[pxl_entry_words] = {0, 0, 0, 0};
        // A code with raster_pointer 0 was never converted and goes out as four zero words;
        // max_code -1 writes no entries at all.
        if (run.directory[c].raster_pointer != 0)
            pxl_pack_entry(run.directory[c], words);
        for (std::int32_t word : words)
            put_word(run.pxl_file, word);
    }
    put_word(run.pxl_file, run.checksum);
    put_word(run.pxl_file, run.magnification);
    put_word(run.pxl_file, run.design_size);
    put_word(run.pxl_file, dir);
    put_word(run.pxl_file, pxl_id);
    return dir;
}
