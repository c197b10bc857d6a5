#include "Inputs.h"

#include <ogr_spatialref.h>

#include <filesystem>

namespace tamov::import {

namespace fs = std::filesystem;

bool ResolveInputs(const std::vector<std::string>& values, const std::string& crs, std::vector<InputFile>& files,
                   std::string& error)
{
    files.clear();
    for (const std::string& value : values) {
        InputFile file;
        file.path = value;
        file.system.crs = crs;
        std::error_code ec;
        const std::size_t at = value.rfind('@');
        if (at != std::string::npos && at > 0 && !fs::exists(value, ec)) {
            file.path = value.substr(0, at);
            file.system.crs = value.substr(at + 1);
            file.system.overrides = true;
            if (!ReferenceSystem(file.system.crs)) {
                error = file.path + ": " + UnknownSystem(file.system.crs);
                return false;
            }
        }
        files.push_back(file);
    }
    return true;
}

} // namespace tamov::import
