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

/// Refuses to go on (false with a one-line reason) when the folder, its staging folder or its
/// ".replaced" copy holds anything the import did not write, unless overwrite. A ".replaced" copy
/// without the folder is what a run that stopped between Publish's two renames left: the last good
/// scenario, put back first.
bool CheckOutput(bool overwrite, const std::filesystem::path& folder, const std::filesystem::path& staging,
                 std::string& error);

/// Moves staging into the place of folder: an existing folder is replaced only now, after success,
/// and is put back when the move fails.
bool Publish(const std::filesystem::path& staging, const std::filesystem::path& folder, std::string& error);

} // namespace tamov::import
