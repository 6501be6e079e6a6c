/*
 * Tests the record files, the text reader and the text writer against real files in a temporary
 * directory. Byte and word files are read up to and past their end, and written across buffer
 * boundaries in big-endian order. Other cases check what reaches the disk when a file is dropped
 * unclosed or the disk is full. The text reader is checked against a plain line-splitting
 * definition on random text, against a caller that finds piece ends itself, and with two readers
 * on one buffer. The writer is checked for whole blocks and a failed open.
 */
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "program_stop.h"
#include "record_file.h"
#include "run_program.h"
#include "terminal.h"
#include "text_reader.h"
#include "text_writer.h"

TEST(RecordFile, ByteFileReadsEveryByteThenZeros)
{
    temp_dir dir;
    std::string bytes;
    // With the odd step 7 the byte values, taken modulo 256, run through all 256 values in each
    // stretch of 256 bytes, so a misplaced or repeated byte shows at once.
    for (int i = 0; i < 10000; ++i)
        bytes.push_back(static_cast<char>(i * 7 + 1));
    write_file(dir / "f", bytes);
    byte_file f;
    assign_file(f, dir / "f");
    ASSERT_TRUE(open_read(f));
    for (int i = 0; i < 10000; ++i) {
        ASSERT_FALSE(at_end(f)) << i;
        ASSERT_EQ(get_byte(f), static_cast<std::uint8_t>(i * 7 + 1)) << i;
        // The position counts bytes read so far: 1 after the first byte, 10000 after the last.
        ASSERT_EQ(file_position(f), static_cast<std::uint32_t>(i + 1));
    }
    EXPECT_TRUE(at_end(f));
    // Reading past the end does not fail: every further get_byte gives 0.
    EXPECT_EQ(get_byte(f), 0);
    EXPECT_EQ(get_byte(f), 0);
    close_file(f);
}

TEST(RecordFile, EmptyFileIsAtEndAtOnce)
{
    temp_dir dir;
    write_file(dir / "empty", "");
    byte_file f;
    assign_file(f, dir / "empty");
    ASSERT_TRUE(open_read(f));
    EXPECT_TRUE(at_end(f));
    EXPECT_EQ(get_byte(f), 0);
}

TEST(RecordFile, WordFileDeliversWholeRecordsOnly)
{
    temp_dir dir;
    // Ten bytes hold two whole four-byte words and two left over; the first word has its top bit
    // set, so it reads as a negative int32.
    write_file(dir / "w", std::string("\x80\x00\x00\x01\x00\x00\x03\xE9\xAA\xBB", 10));
    word_file f;
    assign_file(f, dir / "w");
    ASSERT_TRUE(open_read(f));
    EXPECT_EQ(get_word(f), static_cast<std::int32_t>(0x80000001u));
    EXPECT_FALSE(at_end(f));
    EXPECT_EQ(get_word(f), 1001);
    // The two leftover bytes make no word, so the file is at its end after the second word and a
    // further get_word gives 0.
    EXPECT_TRUE(at_end(f));
    EXPECT_EQ(get_word(f), 0);
}

TEST(RecordFile, MissingFileDoesNotOpen)
{
    temp_dir dir;
    byte_file f;
    assign_file(f, dir / "nothing");
    EXPECT_FALSE(open_read(f));
    // The same byte_file is assigned again; opening for writing fails when the directory does not
    // exist.
    assign_file(f, dir / "no/dir/out");
    EXPECT_FALSE(open_write(f));
}

TEST(RecordFile, WritesBigEndianWordsAcrossBuffers)
{
    temp_dir dir;
    word_file f;
    assign_file(f, dir / "out");
    ASSERT_TRUE(open_write(f));
    // 3000 words are 12000 bytes; the first word written (i = 0) is -1500 and the last (i = 2999)
    // is 1499, each most significant byte first.
    for (int i = 0; i < 3000; ++i)
        put_word(f, i - 1500);
    // A word file's position counts words, not bytes.
    EXPECT_EQ(file_position(f), 3000u);
    close_file(f);
    std::string bytes = read_file(dir / "out");
    ASSERT_EQ(bytes.size(), 12000u);
    EXPECT_EQ(bytes.substr(0, 4), std::string("\xFF\xFF\xFA\x24", 4));
    EXPECT_EQ(bytes.substr(11996), std::string("\x00\x00\x05\xDB", 4));
}

TEST(RecordFile, EightBytesAtOnceGoOutAsEightSingleBytes)
{
    // Words written after a few single bytes, so that one of them meets the end of the
    // buffer at every place: the same file, and the same part of it written when the
    // run stops before closing it.
    temp_dir dir;
    const std::uint64_t word = 0x0123456789ABCDEFu;
    // Each extra leading byte, 0 to 8, shifts where the eight-byte writes fall against the
    // buffer's end, so one of them straddles it at every offset.
    for (int before = 0; before < 9; ++before) {
        // With closed false the byte_file goes out of scope without close_file, which shows what a
        // stopped run leaves on disk.
        for (const bool closed : {false, true}) {
            for (const bool at_once : {false, true}) {
                byte_file f;
                assign_file(f, dir / (at_once ? "words" : "bytes"));
                ASSERT_TRUE(open_write(f));
                for (int k = 0; k < before; ++k)
                    put_byte(f, static_cast<std::uint8_t>(k));
                // Writing file_buffer_size / 8 + 2 eight-byte groups after the leading bytes
                // always exceeds one buffer.
                for (std::size_t n = 0; n < file_buffer_size / 8 + 2; ++n) {
                    if (at_once)
                        put_eight_bytes(f, word + n);
                    else
                        for (int shift = 56; shift >= 0; shift -= 8)
                            put_byte(f, static_cast<std::uint8_t>((word + n) >> shift));
                }
                if (closed)
                    close_file(f);
            }
            // Both files are written anew for each pair of before and closed, so they are compared
            // inside the loop.
            EXPECT_EQ(read_file(dir / "words"), read_file(dir / "bytes"))
                << before << " bytes before, " << (closed ? "closed" : "stopped");
        }
    }
    // The last pass wrote 8 leading bytes, 0 to 7, and was closed; the file starts with them and
    // then the first word, n = 0, most significant byte first.
    const std::string start("\x00\x01\x02\x03\x04\x05\x06\x07"
                            "\x01\x23\x45\x67\x89\xAB\xCD\xEF",
                            16);
    EXPECT_EQ(read_file(dir / "words").substr(0, 16), start);
}

TEST(RecordFile, StopLeavesOnlyFlushedOutput)
{
    temp_dir dir;
    {
        byte_file f;
        assign_file(f, dir / "out");
        ASSERT_TRUE(open_write(f));
        for (int i = 0; i < 5000; ++i)
            put_byte(f, 'x');
        // Going away without close_file: only the first full buffer reached the disk.
    }
    EXPECT_EQ(read_file(dir / "out").size(), file_buffer_size);
}

TEST(RecordFile, WriteErrorStopsWithTheSystemsErrorNumber)
{
    // Without /dev/full on the system the test is skipped, not failed.
    if (!file_exists("/dev/full"))
        GTEST_SKIP() << "no /dev/full";
    std::FILE* out = std::tmpfile();
    // The terminal output goes to a temporary file to capture the error message; the console is
    // restored before any assertion, so failures still print normally.
    terminal saved = console;
    console.out = out;
    byte_file f;
    assign_file(f, "/dev/full");
    ASSERT_TRUE(open_write(f));
    // A single byte stays in the buffer; the write error only appears when close_file flushes it.
    put_byte(f, 1);
    int code = 0;
    // close_file stops with program_stop carrying the system's error number, ENOSPC for a full
    // device.
    try {
        close_file(f);
    } catch (const program_stop& stop) {
        code = stop.exit_code;
    }
    console = saved;
    std::rewind(out);
    char line[200] = {};
    ASSERT_NE(std::fgets(line, sizeof line, out), nullptr);
    std::fclose(out);
    EXPECT_EQ(code, ENOSPC);
    EXPECT_STREQ(line, "! I/O error on /dev/full: No space left on device\n");
}

namespace {

// The next line of a text reader: its pieces put together, and how many there were.
std::string next_line(text_reader& r, const text_buffer& buf, std::size_t* pieces = nullptr)
{
    std::string line;
    // read_piece gives false at the line's end; each piece points into buf, so it is copied before
    // the next read can replace it.
    while (read_piece(r)) {
        line.append(reinterpret_cast<const char*>(buf.data) + buf.piece_start,
                    buf.piece_end - buf.piece_start);
        if (pieces != nullptr)
            ++*pieces;
    }
    return line;
}

// Reads a whole text file through a text reader: each line as the concatenation of
// its pieces, and the number of pieces of the longest line.
std::vector<std::string> read_lines(const std::string& path, std::size_t* most_pieces = nullptr)
{
    text_buffer buf;
    text_reader r;
    EXPECT_TRUE(open_text_reader(r, buf, path));
    std::vector<std::string> lines;
    std::size_t most = 0;
    // Lines are read until the end; a reader at its end after a final line end yields no further,
    // empty line.
    while (!text_at_end(r)) {
        std::size_t pieces = 0;
        lines.push_back(next_line(r, buf, &pieces));
        most = std::max(most, pieces);
    }
    if (most_pieces != nullptr)
        *most_pieces = most;
    return lines;
}

} // namespace

TEST(TextReader, AcceptsEveryLineEnd)
{
    temp_dir dir;
    struct Case { std::string text; std::vector<std::string> lines; };
    // CR LF, CR and LF each end one line; an empty line between two ends counts, a line end at the
    // very end adds none; a byte 26 ends the text and everything after it is ignored.
    const Case cases[] = {
        {"a\r\nbc\rd\ne", {"a", "bc", "d", "e"}},
        {"a\n\nb\n", {"a", "", "b"}},
        {"last line without end", {"last line without end"}},
        {std::string("\x1A" "ignored", 8), {}},
        {std::string("ab\x1A" "cd\n", 6), {"ab"}},
        {"", {}},
    };
    for (const Case& c : cases) {
        write_file(dir / "t", c.text);
        EXPECT_EQ(read_lines(dir / "t"), c.lines) << c.text;
    }
}

TEST(TextReader, LongLinesArriveInPiecesAcrossBlocks)
{
    temp_dir dir;
    // The first line of 1023 bytes puts its CR LF across a block boundary, as the comment below
    // says; the 2500-byte line must come back whole.
    std::string longest(2500, 'x');
    longest[1023] = 'y';
    // A CR LF pair split between two blocks must still count as one line end.
    std::string first(1023, 'a');
    write_file(dir / "t", first + "\r\n" + longest + "\nz");
    std::size_t pieces = 0;
    std::vector<std::string> lines = read_lines(dir / "t", &pieces);
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0], first);
    EXPECT_EQ(lines[1], longest);
    EXPECT_EQ(lines[2], "z");
    // At least three pieces for the longest line shows that a line longer than a block arrives in
    // several pieces.
    EXPECT_GE(pieces, 3u);
}

// Line ends, the end byte and other control characters at every offset of the search
// for a line end, which reads eight bytes at a time: the lines agree with the plain
// definition (a byte 26 ends the text; CR LF, CR and LF end a line; every other byte,
// tabs and bytes above 127 included, is text).
TEST(TextReader, FindsEveryLineEndAtEveryOffset)
{
    temp_dir dir;
    const std::string alphabet = std::string("ab *H0F\t\x01\x1f\x20\x7f\x80\xff", 14);
    // A fixed seed makes every round reproducible by its number.
    std::mt19937 random(12);
    for (int round = 0; round < 300; ++round) {
        std::string text;
        const std::size_t length = random() % 3000;
        while (text.size() < length) {
            // Per pick: LF 4 percent, CR 2 percent, CR LF 1 percent, a byte 26 one in 800 (pick 7
            // and then one chance in 8), otherwise a byte from the alphabet.
            const unsigned pick = random() % 100;
            if (pick < 4)
                text += '\n';
            else if (pick < 6)
                text += '\r';
            else if (pick < 7)
                text += "\r\n";
            else if (pick < 8 && random() % 8 == 0)
                text += '\x1a';
            else
                text += alphabet[random() % alphabet.size()];
        }
        write_file(dir / "t", text);

        std::vector<std::string> expected;
        // Without a byte 26, find gives npos and substr keeps the whole text.
        const std::string t = text.substr(0, text.find('\x1a'));
        std::string line;
        for (std::size_t i = 0; i < t.size(); ++i) {
            if (t[i] == '\r' || t[i] == '\n') {
                expected.push_back(line);
                line.clear();
                // A CR directly followed by LF ends one line, not two.
                if (t[i] == '\r' && i + 1 < t.size() && t[i + 1] == '\n')
                    ++i;
            } else {
                line += t[i];
            }
        }
        // A last line without an end counts only when it is not empty, matching the reader, which
        // gives no line after a final line end.
        if (!line.empty())
            expected.push_back(line);
        ASSERT_EQ(read_lines(dir / "t"), expected) << "round " << round;
    }
}

// A caller that looks ahead at the text and finds a piece's end itself (read_piece_to)
// leaves the reader exactly as read_piece does.
TEST(TextReader, APieceFoundAheadIsReadAsReadPieceReadsIt)
{
    temp_dir dir;
    std::mt19937 random(7);
    for (int round = 0; round < 100; ++round) {
        std::string text;
        const std::size_t length = random() % 5000;
        while (text.size() < length) {
            // Per character: LF and CR one in 40 each, a byte 26 one in 800, otherwise 'a', so
            // lines are long enough to reach across blocks.
            const unsigned pick = random() % 40;
            const bool end_byte = pick == 2 && random() % 20 == 0;
            text += pick == 0 ? '\n' : pick == 1 ? '\r' : end_byte ? '\x1a' : 'a';
        }
        write_file(dir / "t", text);
        text_buffer plain_buf, ahead_buf;
        text_reader plain, ahead;
        ASSERT_TRUE(open_text_reader(plain, plain_buf, dir / "t"));
        ASSERT_TRUE(open_text_reader(ahead, ahead_buf, dir / "t"));
        // The cap of 20000 steps ends a round instead of looping when a reader stops advancing.
        for (int step = 0; step < 20000 && !text_at_end(plain); ++step) {
            const bool got = read_piece(plain);
            // The piece as the looking caller finds it: text up to a line end or the
            // byte 26 within the block (at its end only after the end of the file).
            bool ahead_got = false;
            const std::uint8_t* first = nullptr;
            // text_ahead gives the number of bytes available from first onward.
            const std::size_t available = text_ahead(ahead, first);
            std::size_t end = 0;
            auto ends_piece = [](std::uint8_t c) { return c == '\r' || c == '\n' || c == '\x1a'; };
            while (end < available && !ends_piece(first[end]))
                ++end;
            // read_piece_to is used only for a non-empty piece whose end was found; an empty
            // piece, or one reaching the end of the available bytes, goes through read_piece.
            if (available > 0 && end > 0 && (end < available || first[end] == '\x1a')) {
                read_piece_to(ahead, end);
                ahead_got = true;
            } else {
                ahead_got = read_piece(ahead);
            }
            ASSERT_EQ(ahead_got, got) << "round " << round << ", step " << step;
            auto piece = [](const text_buffer& b) {
                return std::string(reinterpret_cast<const char*>(b.data) + b.piece_start,
                                   b.piece_end - b.piece_start);
            };
            if (got) {
                ASSERT_EQ(piece(ahead_buf), piece(plain_buf));
            }
            // Beyond the pieces, the two readers' index, count and position agree after every
            // step, so both continue from the same state.
            ASSERT_EQ(ahead.index, plain.index);
            ASSERT_EQ(ahead.count, plain.count);
            ASSERT_EQ(ahead.position, plain.position);
            ASSERT_EQ(text_at_end(ahead), text_at_end(plain));
        }
    }
}

TEST(TextReader, TwoReadersShareTheBuffer)
{
    temp_dir dir;
    write_file(dir / "a", "a1\na2\n");
    write_file(dir / "b", "b1\nb2\n");
    text_buffer buf;
    text_reader a, b;
    ASSERT_TRUE(open_text_reader(a, buf, dir / "a"));
    ASSERT_TRUE(open_text_reader(b, buf, dir / "b"));
    // Lines alternate between the two files; next_line copies each piece before the other reader
    // uses buf.
    auto line = [&](text_reader& r) { return next_line(r, buf); };
    EXPECT_EQ(line(a), "a1");
    EXPECT_EQ(line(b), "b1");
    EXPECT_EQ(line(a), "a2");
    EXPECT_EQ(line(b), "b2");
    EXPECT_TRUE(text_at_end(a));
    EXPECT_TRUE(text_at_end(b));
}

TEST(TextWriter, WritesBlocksAndClosesCompletely)
{
    temp_dir dir;
    text_writer w;
    assign_text_writer(w, dir / "out.chr");
    ASSERT_TRUE(open_text_writer(w));
    std::string expected;
    // 2000 lines of 15 bytes make 30000 bytes, written through several blocks; write_line_end
    // writes a single LF.
    for (int i = 0; i < 2000; ++i) {
        write_text(w, "(COMMENT line)");
        write_line_end(w);
        expected += "(COMMENT line)\n";
    }
    close_text_writer(w);
    EXPECT_EQ(read_file(dir / "out.chr"), expected);

    // Opening a writer in a directory that does not exist fails.
    text_writer bad;
    assign_text_writer(bad, dir / "missing/out.chr");
    EXPECT_FALSE(open_text_writer(bad));
}
