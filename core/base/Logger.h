#pragma once

namespace tamov {

/// The one reporting channel of the viewer. Any thread may call Notify; the registered logger's
/// notify must cope with that. SetLogger is called by the host (main thread) only.
class Logger {
public:
    /// Every message the viewer itself issues is Error. Levels up to Error go to standard error
    /// in the default logger, Info and above to standard output.
    enum Level : int { Error = 1, Info = 2 };

    /// Passes level and text unchanged to the registered logger: nothing is added to the text.
    static void Notify(Level level, const char* text);
    /// Registers logger; null registers the default logger again. The caller keeps ownership.
    static void SetLogger(Logger* logger);

    virtual void notify(Level level, const char* text) = 0;

protected:
    // Loggers are never deleted through this interface.
    ~Logger() = default;
};

/// The default logger: standard error for Error and below, standard output from Info on, unflushed.
class StdLogger : public Logger {
public:
    void notify(Level level, const char* text) override;
};

} // namespace tamov
