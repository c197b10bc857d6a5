#pragma once

#include "ImportOptions.h"
#include "Inputs.h"

#include <string>
#include <vector>

namespace tamov::import {

/// The data revision: a GUID-shaped hash of the inputs (their names and up to 2 MiB of each file)
/// and of the options that shape the output. The files are read on jobs threads; the result does
/// not depend on their number.
std::string Revision(const ImportOptions& options, const std::vector<const std::vector<InputFile>*>& inputs,
                     unsigned int jobs);

} // namespace tamov::import
