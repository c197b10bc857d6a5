/*
 * Tells regular files from directories by the mode that stat reports, following symbolic links. A
 * null path or a failed stat makes both tests answer false.
 */
#include "core/base/File.h"

#include <sys/stat.h>

namespace tamov {

namespace {

bool statMode(const char* path, mode_t& mode)
{
    struct stat st;
    if (!path || stat(path, &st) != 0)
        return false;
    mode = st.st_mode;
    return true;
}

} // namespace

bool File::IsFile(const char* path)
{
    mode_t mode = 0;
    return statMode(path, mode) && S_ISREG(mode);
}

bool File::IsDir(const char* path)
{
    mode_t mode = 0;
    return statMode(path, mode) && S_ISDIR(mode);
}

} // namespace tamov
