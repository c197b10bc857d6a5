#include "OpenRasters.h"

#include "OutputFolder.h"

#include <functional>

namespace tamov::import {

bool OpenRasters(const std::vector<InputFile>& files, RasterSettings settings, bool heights, unsigned int jobs,
                 std::vector<Raster>& rasters, std::string& error)
{
    std::vector<Raster> opened(files.size());
    std::vector<std::string> errors(files.size());
    // RunTasks hands out the files in order and stops after a failure: every file before the
    // first that fails has been tried, so the message is the same on any number of threads.
    OutputFolder failures("");
    std::vector<std::function<void()>> tasks;
    for (std::size_t i = 0; i < files.size(); ++i)
        tasks.push_back([&, i] {
            RasterSettings own = settings;
            own.system = files[i].system;
            std::string& message = errors[i];
            const bool read = opened[i].open(files[i].path, own, message);
            if (read && heights && !opened[i].unknownUnit().empty())
                message = files[i].path + ": its heights are in the unknown unit \"" + opened[i].unknownUnit() +
                          "\" (metres, centimetres, millimetres or feet are read)";
            else if (!read && message.empty())
                message = files[i].path + ": cannot be read";
            if (!message.empty())
                failures.fail(message);
        });
    RunTasks(tasks, jobs, failures);
    for (std::size_t i = 0; i < files.size(); ++i)
        if (!errors[i].empty()) {
            error = errors[i];
            return false;
        }
    for (Raster& r : opened)
        rasters.push_back(std::move(r));
    return true;
}

} // namespace tamov::import
