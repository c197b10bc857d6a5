#pragma once

#include "ImportOptions.h"
#include "ImportSummary.h"

#include <cstdint>
#include <string>
#include <vector>

namespace tamov::import {

/// Imports what options name into options.folder: "scenario.json", "metadata.json" and the data
/// under "data/<revision>/". Everything is written into a temporary folder beside it that
/// replaces the folder only when all went well. False with a one-line message otherwise; nothing
/// is then left behind.
bool ImportScenario(const ImportOptions& options, ImportSummary& summary, std::string& error);

} // namespace tamov::import
