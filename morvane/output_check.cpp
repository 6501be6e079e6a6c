/*
 * Compares the output path's device and inode, from stat, with fstat of each open input, so
 * another name or link for an input still matches.
 */
#include "output_check.h"

#include <sys/stat.h>

namespace {

bool same_file(const struct stat& named, const word_file& input)
{
    struct stat open_file {};
    // A closed input (fd below 0) or a failed fstat never matches.
    return input.fd >= 0 && ::fstat(input.fd, &open_file) == 0 &&
           open_file.st_dev == named.st_dev && open_file.st_ino == named.st_ino;
}

} // namespace

bool output_is_an_input(const std::string& path, const word_file& pxl, const word_file& tfm)
{
    struct stat named {};
    if (::stat(path.c_str(), &named) != 0)
        return false;  // no such file yet: creating it harms nothing
    return same_file(named, pxl) || same_file(named, tfm);
}
