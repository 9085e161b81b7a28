/*
 * Stores each line, echoes it and fans it out to the sinks, with one mutex guarding the entries
 * and the sink list. Write copies the sink functions under the lock and calls them after releasing
 * it, while the other methods here hold the lock for their whole body.
 */
#include "Log.h"

#include <cstdio>

namespace ct {

void Log::Write(LogLevel level, const std::string& text) {
    std::vector<std::function<void(const LogEntry&)>> sinks;
    LogEntry e{level, text};
    {
        std::lock_guard<std::mutex> lock(mu_);
        entries_.push_back(e);
        for (auto& s : sinks_) sinks.push_back(s.second);
        if (echo_) {
            const char* prefix = level == LogLevel::Info ? "" : (level == LogLevel::Warning ? "warning: " : "error: ");
            std::fprintf(stderr, "%s%s\n", prefix, text.c_str());
        }
    }
    // The mutex is not recursive, so a sink that logs or removes itself would deadlock if called
    // under the lock. These are copies, so a sink removed meanwhile may still get this entry.
    for (auto& s : sinks) s(e);
}

int Log::AddSink(std::function<void(const LogEntry&)> sink) {
    std::lock_guard<std::mutex> lock(mu_);
    sinks_.push_back({nextSink_, std::move(sink)});
    return nextSink_++;
}

void Log::RemoveSink(int id) {
    std::lock_guard<std::mutex> lock(mu_);
    std::erase_if(sinks_, [id](auto& p) { return p.first == id; });
}

std::vector<LogEntry> Log::Entries() const {
    std::lock_guard<std::mutex> lock(mu_);
    return entries_;
}

bool Log::Contains(const std::string& text, LogLevel level) const {
    std::lock_guard<std::mutex> lock(mu_);
    for (auto& e : entries_)
        if (e.level == level && e.text == text) return true;
    return false;
}

bool Log::Contains(const std::string& text) const {
    std::lock_guard<std::mutex> lock(mu_);
    for (auto& e : entries_)
        if (e.text == text) return true;
    return false;
}

int Log::Count(const std::string& text) const {
    std::lock_guard<std::mutex> lock(mu_);
    int n = 0;
    for (auto& e : entries_)
        if (e.text == text) ++n;
    return n;
}

void Log::Clear() {
    std::lock_guard<std::mutex> lock(mu_);
    entries_.clear();
}

}  // namespace ct
