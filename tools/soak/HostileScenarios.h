#pragma once

#include <string>
#include <vector>

namespace tamov::soak {

/// Writes scenarios built to exhaust memory or time into folder (one subfolder each): scene files
/// that inflate to hundreds of megabytes or declare millions of materials and local IDs, hundreds
/// of sparse layers over a million tiles, more layers than allowed, annotation files with huge
/// contents, and a description that is no JSON. Returns the scenario folders; empty when a file
/// cannot be written.
std::vector<std::string> WriteHostileScenarios(const std::string& folder);

} // namespace tamov::soak
