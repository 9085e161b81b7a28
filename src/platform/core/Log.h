// The engine log: three levels, UTF-8 text passed through untouched (emoji included).
#pragma once

#include <functional>
#include <mutex>
#include <string>
#include <vector>

namespace ct {

enum class LogLevel { Info, Warning, Error };

struct LogEntry {
    LogLevel level;
    std::string text;
};

// One log per world. Lines go to standard error (unless muted) and to every attached sink.
// Sinks are called on the thread that logs; the engine only logs from the frame thread, but the
// background workers (HTTP) may log too, hence the lock.
class Log {
public:
    void Info(const std::string& text) { Write(LogLevel::Info, text); }
    void Warning(const std::string& text) { Write(LogLevel::Warning, text); }
    void Error(const std::string& text) { Write(LogLevel::Error, text); }
    void Write(LogLevel level, const std::string& text);

    int AddSink(std::function<void(const LogEntry&)> sink);
    void RemoveSink(int id);
    void SetEchoToStderr(bool on) { echo_ = on; }

    // Everything written since the last Clear(); what tests read.
    std::vector<LogEntry> Entries() const;
    bool Contains(const std::string& text, LogLevel level) const;
    bool Contains(const std::string& text) const;
    int Count(const std::string& text) const;
    void Clear();

private:
    mutable std::mutex mu_;
    bool echo_ = true;
    std::vector<LogEntry> entries_;
    std::vector<std::pair<int, std::function<void(const LogEntry&)>>> sinks_;
    int nextSink_ = 1;
};

}  // namespace ct
