/*
 * Takes the PK window's bytes, keeps a whole command readable by sliding it down and refilling
 * from the file, and reads a quad that must not be negative.
 */
#include "pk_window.h"

#include <cstring>
#include <new>

#include "driver.h"

bool allocate_pk_window(pk_window& window)
{
    window.bytes.reset(new (std::nothrow) std::uint8_t[pk_window_size]);
    window.mark = window.position = window.limit = 0;
    return window.bytes != nullptr;
}

void pk_need(lumbrel_run& run, std::int64_t n)
{
    pk_window& w = run.window;
    if (w.limit - w.position > n)
        return;
    // Moving the command's bytes down to offset 0 frees the bytes before the mark for new input;
    // position and limit shift by the same amount.
    if (w.mark > 0) {
        std::memmove(w.bytes.get(), w.bytes.get() + w.mark,
                     static_cast<std::size_t>(w.limit - w.mark));
        w.position -= w.mark;
        w.limit -= w.mark;
        w.mark = 0;
    }
    if (pk_window_size - w.position <= n)
        pk_too_big(run);
    const std::size_t room = static_cast<std::size_t>(pk_window_size - w.limit);
    w.limit += static_cast<std::int32_t>(get_bytes(w.file, w.bytes.get() + w.limit, room));
    // The file ran out before more than n bytes followed the position, so the command is cut
    // short.
    if (w.limit - w.position <= n)
        bad_pk_file(run);
}

std::int32_t pk_positive_quad(lumbrel_run& run)
{
    std::int32_t v = pk_quad(run.window);
    if (v < 0)
        bad_pk_file(run);
    return v;
}
