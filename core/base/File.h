#pragma once

namespace tamov {

/// File-system tests. Any thread.
class File {
public:
    /// True when path is non-null and names an existing regular file.
    static bool IsFile(const char* path);
    /// True when path is non-null and names an existing directory.
    static bool IsDir(const char* path);
};

} // namespace tamov
