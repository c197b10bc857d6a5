#pragma once

namespace tamov {

class Logger;

/// Whether name, a file name that a scenario's own files give relative to the scenario's folder
/// (a tile, texture, instance or watermark), stays inside that folder once the queue has put it
/// behind its base directory and a browser or file system has read it. Refused: a ".." segment
/// (also percent-encoded), a leading "/", "\", "?", "#", "%2e%2e" in any case, and a scheme or
/// drive ("http:", "C:"). A "%" without two hexadecimal digits is a percent sign of the name. Null
/// or empty is harmless: it resolves to no file.
bool staysInScenarioFolder(const char* name);

/// staysInScenarioFolder, reporting a refused name to log; request implementations ask it before
/// they touch the file system or the network.
bool acceptScenarioName(const char* name, Logger& log);

} // namespace tamov
