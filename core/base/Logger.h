#pragma once

namespace tamov {

/// Where one viewer reports: every part of a viewer is given its viewer's logger when it is made
/// and reports through it, so that each page element receives only its own viewer's messages.
/// There is no registered logger: code that belongs to no viewer (tools, host set-up) reports to
/// Standard(). An implementation's notify may be called on any thread (the resource processor's
/// worker, a download's completion) and must cope with that.
class Logger {
public:
    /// Every message the viewer itself issues is Error. Levels up to Error go to standard error
    /// in the standard logger, Info and above to standard output.
    enum Level : int { Error = 1, Info = 2 };

    /// The standard streams (StdLogger), for code that is not part of a viewer. Never destroyed.
    static Logger& Standard();

    /// Receives level and text unchanged: nothing is added to the text. text is never null.
    virtual void notify(Level level, const char* text) = 0;

    /// notify at Error; null text arrives as "".
    void error(const char* text) { notify(Error, text ? text : ""); }

protected:
    // Loggers are never deleted through this interface.
    ~Logger() = default;
};

/// The standard streams: standard error for Error and below, standard output from Info on,
/// unflushed. Any thread.
class StdLogger : public Logger {
public:
    void notify(Level level, const char* text) override;
};

} // namespace tamov
