// Reading text files line by line, in pieces, straight out of one 1024-byte buffer
// that every text reader of a run shares. A full buffer is followed by a carriage
// return that acts as a line-end sentinel; a short one by the byte 26 that ends a
// text. Lines may end with CR LF, CR alone or LF alone.
#pragma once

#include <bit>
#include <cstdint>
#include <cstring>
#include <string>

#include "platform.h"

// Eight bytes of text in one word, the first of them in the lowest bits: the scans of
// the text and of its lines look at eight characters at a time.
inline std::uint64_t eight_bytes(const std::uint8_t* p)
{
    std::uint64_t w = 0;
    if constexpr (std::endian::native == std::endian::little) {
        std::memcpy(&w, p, sizeof w);
    } else {
        for (int k = 0; k < 8; ++k)
            w |= std::uint64_t{p[k]} << (8 * k);
    }
    return w;
}

inline constexpr std::size_t text_buf_size = 1024;
inline constexpr std::uint8_t text_end_byte = 26;
// Bytes after the sentinel that are never text: the search for a line end reads the
// buffer sixteen bytes at a time and may look at them (it stops at the sentinel).
inline constexpr std::size_t text_buf_slack = 15;

struct text_reader;

struct text_buffer {
    std::uint8_t data[text_buf_size + 1 + text_buf_slack] = {};
    text_reader* owner = nullptr;
    // The current piece: data[piece_start] up to, not including, data[piece_end].
    std::size_t piece_start = 0;
    std::size_t piece_end = 0;
};

enum class text_state : std::uint8_t { closed = 0, reading = 1, at_end = 2 };

struct text_reader {
    text_buffer* shared = nullptr;
    host_file fd = no_host_file;
    std::string name;
    std::uint32_t position = 0;  // bytes before the block in the buffer
    std::size_t index = 0;
    std::size_t count = 0;
    text_state state = text_state::closed;

    text_reader() = default;
    text_reader(const text_reader&) = delete;
    text_reader& operator=(const text_reader&) = delete;
    ~text_reader();
};

// Binds the reader to the name and opens it; false if it cannot be opened (the
// caller reports the file as not found).
bool open_text_reader(text_reader& r, text_buffer& shared, const std::string& name);

// True with a piece of text in shared.piece_start .. piece_end; false once a line
// end has been consumed or the end of the text is reached.
bool read_piece(text_reader& r);

// The bytes of the block read from the reader's place on, when the reader owns the
// buffer and has text to read in the block: first points at them and the count is
// returned (the byte after them is the block's sentinel, or the byte 26 after the end
// of the file). 0 otherwise. A caller can look ahead at a line before it reads it.
inline std::size_t text_ahead(const text_reader& r, const std::uint8_t*& first)
{
    if (r.state != text_state::reading || r.shared->owner != &r || r.index >= r.count)
        return 0;
    first = r.shared->data + r.index;
    return r.count - r.index;
}

// read_piece, for a caller that has looked ahead (text_ahead) and knows the piece: the
// next length bytes, at least one, are text (no carriage return, line feed or byte 26)
// and the byte after them is one of those three, within the block (or the 26 after the
// end of the file), so that read_piece would deliver exactly them. The reader's state
// is then that which read_piece leaves.
void read_piece_to(text_reader& r, std::size_t length);

// read_piece for a caller that has looked ahead (text_ahead) and knows the reader stands
// at a line end within the block (after read_piece_to): false. A line end with more text
// after it in the block, the usual case, is passed over here.
inline bool read_line_end(text_reader& r)
{
    constexpr std::uint8_t carriage_return = 13;
    constexpr std::uint8_t line_feed = 10;
    const std::uint8_t* const data = r.shared->data;
    std::size_t i = r.index;
    if (data[i] == carriage_return && i + 1 < r.count && data[i + 1] == line_feed)
        ++i;
    if ((data[i] == line_feed || data[i] == carriage_return) && i + 1 < r.count &&
        data[i + 1] != text_end_byte) {
        r.index = i + 1;
        return false;
    }
    return read_piece(r);
}

// Passes over the next count bytes, which a caller has looked at (text_ahead): whole
// lines with their line ends, followed by more text in the block.
inline void pass_text_ahead(text_reader& r, std::size_t count)
{
    r.index += count;
}

// For a caller that has looked ahead (text_ahead) at a line that runs on to the end of a
// full block: the reader passes over the rest of the block and reads the next one, as
// read_piece would after delivering that rest as a piece.
void read_next_block(text_reader& r);

// The length of the piece at the start of the block read (after read_next_block: the rest
// of that line): the bytes up to the block's first carriage return, line feed or byte 26
// (all of the block when there is none).
std::size_t first_piece_length(const text_reader& r);

// Undoes read_next_block: the block before is read again, as a reader does that gets
// the shared buffer back, and the reader stands at index in it as it did.
void read_block_back(text_reader& r, std::size_t index);

inline bool text_at_end(const text_reader& r)
{
    return r.state == text_state::at_end;
}

void close_text_reader(text_reader& r);

// The identity (device and inode) of an open reader's file.
inline file_identity identity_of(const text_reader& r)
{
    return host_file_identity(r.fd);
}
