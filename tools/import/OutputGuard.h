#pragma once

#include <filesystem>
#include <string>

namespace tamov::import {

/// Whether the import may replace path: true when nothing is there, when it is an empty folder,
/// or when it holds a scenario that the import wrote (its description, its metadata naming the
/// import as author, and revision folders under "data", nothing else). staging relaxes the
/// metadata check for the import's own half-made folders. False with a one-line reason naming
/// what is in the way otherwise. Any thread; reads only.
bool MayReplace(const std::filesystem::path& path, bool staging, std::string& reason);

} // namespace tamov::import
