// The raster store: one array of signed 32-bit cells holding the raster of the
// character being read (the current raster) from the bottom up, and the saved raster
// (SAVE, SWAP) at the top. The cells between the two are the working space in which
// the commands rebuild the current raster in place.
//
// Coordinates: x grows to the right, y upwards, the reference point is (0, 0); a pixel
// is named by its upper-left corner. Row k of a raster (from 0 at the top) holds the
// pixels whose upper-left corners have y = max_y - k.
//
// Layout of the current raster:
//   cell 0                 scratch (the header of an imaginary white group above the
//                          top row while a raster is rebuilt)
//   cells 1..cell_count-1  row groups, top row first
//   cell cell_count        -1
// A row group of n >= 1 equal rows: the header -(n + 1), then one pair (a, b) per black
// run, left to right. The first pair of a row holds the run's start and end column
// (stored columns, end not included); every further pair holds (white gap, white gap +
// black length), both counted from the end of the previous run of the row. A group
// without pairs is n white rows. Stored column c is the pixel column from x_offset + c
// to x_offset + c + 1.
//
// The saved raster: the same row groups in cells global_start + 1 .. max_row, -1 in
// cell max_row, its columns counted from its own left edge.
//
// Normal form, kept by every command and relied on by the packer: runs of positive
// length separated by at least one white column; the top and bottom groups hold black
// pixels; adjacent groups differ; the bounds are tight (min_x the leftmost, max_x the
// rightmost stored column, the group counts add up to max_y - min_y); min_x >= 0; and
// the bounds fit (bounds_fit below), so that every edge, width, height and offset of
// the raster and of its PK packet is a signed 32-bit number.
// max_x = 0 means the current raster is empty, and then nothing else means anything.
#pragma once

#include <cstdint>
#include <cstring>
#include <memory>

inline constexpr std::int32_t least_max_row = 16000;    // Kestrine refuses to run with less
inline constexpr std::int32_t largest_max_row = 65535;
inline constexpr std::int32_t smallest_store = 2;       // the least max_row allocate_store takes
// Cells after max_row that no raster uses: the merge of row lines copies an old row's
// first two pairs at once, which for a row of one pair reads one cell past the cell
// after its group (at most max_row).
inline constexpr std::int32_t spare_cells = 1;

// Every edge of a raster lies within -largest_coordinate .. largest_coordinate, so
// that it can be negated (reflections, the packet's hoff) and every width and height
// is a signed 32-bit number too.
inline constexpr std::int64_t largest_coordinate = 2147483647;

struct raster_store {
    std::unique_ptr<std::int32_t[]> raster_cells;  // cells 0 .. max_row, and the spare cells
    std::int32_t max_row = 0;        // the highest cell index

    // The current raster.
    std::int32_t cell_count = 0;     // the cell holding the end mark -1
    std::int32_t max_x = 0;          // right edge in stored columns; 0: empty
    std::int32_t min_x = 0;          // left edge in stored columns
    std::int32_t x_offset = 0;       // the x of stored column 0
    std::int32_t max_y = 0;          // upper edge
    std::int32_t min_y = 0;          // lower edge

    // The saved raster.
    std::int32_t global_start = 0;   // it occupies cells global_start + 1 .. max_row
    std::int32_t global_width = 0;   // 0: there is none
    std::int32_t global_x_offset = 0;
    std::int32_t global_max_y = 0;
    std::int32_t global_min_y = 0;

    // The row being built by begin_rows, append_run and end_row.
    std::int32_t row_slot = 0;       // the header slot of the row being built
    std::int32_t group_start = 0;    // the header of the previous group
    std::int32_t row_end = 0;        // the end column of the row so far
};

// What a raster command did, for its handler to report:
//   done       the command was carried out (or had nothing to do)
//   no_room    the store ran out of cells: the current raster is already empty
//              (max_x = 0); the handler reports raster_overflow
//   too_large  the result would leave the coordinate limits (an edge beyond
//              +-largest_coordinate, or a width or height above it): the current
//              raster is left exactly as it was; the handler reports it
enum class raster_outcome : std::uint8_t { done, no_room, too_large };

// Takes the cells (max_row + 1 of them) and starts with no saved raster and an empty
// current raster; false when the memory cannot be had. Kestrine uses largest_max_row;
// any max_row from smallest_store to largest_max_row is taken (small stores serve
// tests of the overflow paths).
bool allocate_store(raster_store& store, std::int32_t max_row);

inline bool raster_empty(const raster_store& store)
{
    return store.max_x == 0;
}

// Whether a raster with these bounds is within the limits of the normal form: each
// value a signed 32-bit number, 0 <= min_x <= max_x, the left edge x_offset + min_x,
// the right edge x_offset + max_x, max_y and min_y all within +-largest_coordinate,
// and the height max_y - min_y at most largest_coordinate. Every command that moves
// or scales a raster checks its result with this before changing anything; the
// writers of RASTER lists, RULE and COPY should do the same with 64-bit arithmetic.
bool bounds_fit(std::int64_t x_offset, std::int64_t min_x, std::int64_t max_x,
                std::int64_t max_y, std::int64_t min_y);
bool raster_bounds_fit(const raster_store& store);

// Moves the current raster (not empty) up against the saved raster, its end cell -1
// landing in cell global_start, its columns counted from stored column min_x, normally
// its left edge (a caller may lower min_x first, even below 0, to count them from
// further left): x_offset moves there, min_x becomes 0 and max_x the width counted
// from there. With an upper edge above max_y, a white group is put in front and max_y
// raised (the caller keeps upper_edge - min_y within largest_coordinate). Gives the
// cell where the lifted raster begins, or -1 when there is no room (cell_count + 1 >=
// global_start), in which case nothing has changed and the caller reports the
// overflow. cell_count is left as it was: the caller goes on with begin_rows.
std::int32_t lift_raster(raster_store& store);
std::int32_t lift_raster(raster_store& store, std::int32_t upper_edge);
// The same with the end cell landing in end_cell (at most global_start) instead, for
// a command that keeps a work area between the lifted raster and the saved raster;
// -1 when cell_count + 1 >= end_cell.
std::int32_t lift_raster_below(raster_store& store, std::int32_t end_cell);
// Moves only the cells of the current raster from cell from (a group header) to its
// end cell up against the saved raster, the end cell landing in global_start; the cells
// before from stay where they are, for a caller that keeps the groups above from in
// place. The columns stay as they are counted (min_x must be 0), and so do the bounds
// and cell_count: the caller has made sure of the room (cell_count + 1 < global_start)
// and sets them as it goes on. Gives the cell where from lands.
std::int32_t lift_raster_from(raster_store& store, std::int32_t from);

// Rebuilding a raster row by row from the top, each row as its runs from the left:
// begin_rows starts an empty raster whose top row has that upper edge; append_run adds
// a pair as the store holds it (the first pair of a row absolute, the others relative);
// end_row closes the row as n equal rows, merging it into the previous group when
// equal; finish_rows trims the white rows at the top and bottom (an all-white result
// is the empty raster). The caller checks the room before each append_run: append_run
// writes cells cell_count + 1 and + 2, end_row cell_count + 1. The runs of a row must be
// separated by white columns (a >= 1 after the first pair, b > a), and the rows of a
// rebuild must stay within the limits of bounds_fit.
void begin_rows(raster_store& store, std::int32_t upper_edge);
void finish_rows(raster_store& store);

// Whether two pairs of cells hold the same pair, both cells compared at once.
inline bool same_pair(const std::int32_t* p, const std::int32_t* q)
{
    std::uint64_t v;
    std::uint64_t w;
    std::memcpy(&v, p, sizeof v);
    std::memcpy(&w, q, sizeof w);
    return v == w;
}

// append_run and end_row are the steps of every row of every rebuild: they are inline,
// for the commands' loops to take them in.
inline void append_run(raster_store& store, std::int32_t a, std::int32_t b)
{
    std::int32_t* cells = store.raster_cells.get();
    if (store.cell_count == store.row_slot && (store.max_x == 0 || a < store.min_x))
        store.min_x = a;
    cells[store.cell_count + 1] = a;
    cells[store.cell_count + 2] = b;
    store.cell_count += 2;
    store.row_end += b;
}

inline void end_row(raster_store& store, std::int32_t n)
{
    std::int32_t* cells = store.raster_cells.get();
    if (store.row_end > store.max_x)
        store.max_x = store.row_end;
    store.cell_count += 1;
    cells[store.cell_count] = -1;
    const std::int32_t row = store.row_slot;
    const std::int32_t previous = store.group_start;
    const std::int32_t length = store.cell_count - row;  // header slot and pairs
    // The row joins the previous group when its pairs are the same.
    bool equal = row - previous == length;
    for (std::int32_t k = 1; equal && k < length; k += 2)
        equal = same_pair(cells + previous + k, cells + row + k);
    if (equal) {
        store.cell_count = row;
        cells[row] = -1;
        cells[previous] = static_cast<std::int32_t>(static_cast<std::int64_t>(cells[previous]) - n);
    } else {
        cells[row] = static_cast<std::int32_t>(-(static_cast<std::int64_t>(n) + 1));
        store.group_start = row;
        store.row_slot = store.cell_count;
    }
    store.min_y = static_cast<std::int32_t>(static_cast<std::int64_t>(store.min_y) - n);
    store.row_end = 0;
}
