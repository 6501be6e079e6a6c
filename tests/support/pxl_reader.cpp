/*
 * Reads a PXL file as big-endian 32-bit words and walks it from the end. The last words hold the
 * trailer, and its directory pointer leads to a run of fixed-size entries. Each entry's raster
 * pointer, width and height lead to the rows that pxl_raster turns into pictures. pxl_read keeps
 * the words in the returned font and reads every field through that one vector, so directory and
 * rasters stay index for index with it. Any length, pointer or stray bit that does not fit ends in
 * std::runtime_error instead of a partial font.
 */
#include "pxl_reader.h"

#include <stdexcept>

std::vector<std::int32_t> pxl_words(const std::string& bytes)
{
    if (bytes.size() % 4 != 0)
        throw std::runtime_error("PXL file length " + std::to_string(bytes.size()) +
                                 " is not a multiple of 4");
    std::vector<std::int32_t> words;
    for (std::size_t k = 0; k < bytes.size(); k += 4) {
        std::uint32_t w = 0;
        for (std::size_t i = 0; i < 4; ++i)
            w = (w << 8) | static_cast<std::uint8_t>(bytes[k + i]);
        words.push_back(static_cast<std::int32_t>(w));
    }
    return words;
}

std::vector<std::string> pxl_raster(const std::vector<std::int32_t>& words, std::int32_t pointer,
                                    std::int32_t w, std::int32_t h)
{
    const std::int64_t row_words = pxl_words_per_row(w);
    // The bound is checked in 64 bits so that pointer plus the raster's size cannot overflow;
    // pointer 0 is refused because word 0 holds the identifying word.
    if (pointer < 1 || pointer + row_words * h > static_cast<std::int64_t>(words.size()))
        throw std::runtime_error("raster at word " + std::to_string(pointer) +
                                 " is not inside the file");
    std::vector<std::string> rows;
    for (std::int32_t r = 0; r < h; ++r) {
        std::string row;
        for (std::int64_t k = 0; k < row_words; ++k) {
            const std::uint32_t word = static_cast<std::uint32_t>(words[pointer + r * row_words + k]);
            for (int b = 31; b >= 0; --b) {
                // Bit 31 of a row's first word is column 0: with one word per row, 0xA0000000 and
                // w 3 give "* *".
                const std::int64_t col = k * 32 + (31 - b);
                const bool black = (word >> b) & 1u;
                if (col < w)
                    row.push_back(black ? '*' : ' ');
                else if (black)
                    throw std::runtime_error("bit set past the width in row " + std::to_string(r) +
                                             " of the raster at word " + std::to_string(pointer));
            }
        }
        rows.push_back(row);
    }
    return rows;
}

pxl_font pxl_read(const std::string& bytes)
{
    pxl_font font;
    font.words = pxl_words(bytes);
    const std::vector<std::int32_t>& words = font.words;
    const std::int64_t n = static_cast<std::int64_t>(words.size());
    if (n < 1 + pxl_trailer_words)
        throw std::runtime_error("PXL file too short");
    if (words[0] != pxl_id || words[n - 1] != pxl_id)
        throw std::runtime_error("PXL file without 1001 at both ends");
    const std::int64_t trailer = n - pxl_trailer_words;
    font.trailer.checksum = words[trailer];
    font.trailer.magnification = words[trailer + 1];
    font.trailer.design_size = words[trailer + 2];
    font.trailer.directory_pointer = words[trailer + 3];
    const std::int64_t dir = font.trailer.directory_pointer;
    // The directory lies between word 1 and the trailer, in whole entries and no more than
    // pxl_max_entries of them; dir equal to trailer gives an empty directory.
    if (dir < 1 || dir > trailer || (trailer - dir) % pxl_entry_words != 0 ||
        (trailer - dir) / pxl_entry_words > pxl_max_entries)
        throw std::runtime_error("bad directory pointer " + std::to_string(dir));
    for (std::int64_t e = dir; e < trailer; e += pxl_entry_words) {
        const pxl_char_entry entry = pxl_unpack_entry(&words[e]);
        font.directory.push_back(entry);
        // A zero raster pointer still adds an empty picture, so rasters[i] stays the raster of
        // directory[i].
        if (entry.raster_pointer == 0) {
            font.rasters.emplace_back();
            continue;
        }
        // The raster must start no later than the directory; once decoded, its end is held to the
        // directory too, since pxl_raster alone only keeps it inside the file.
        if (entry.raster_pointer > dir)
            throw std::runtime_error("raster pointer past the directory");
        font.rasters.push_back(pxl_raster(words, entry.raster_pointer, entry.width, entry.height));
        const std::int64_t end = entry.raster_pointer +
                                 std::int64_t{pxl_words_per_row(entry.width)} * entry.height;
        if (end > dir)
            throw std::runtime_error("raster runs into the directory");
    }
    return font;
}
