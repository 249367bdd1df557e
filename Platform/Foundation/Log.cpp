/*
 * Writes console lines and passes each one to an optional listener, both under one mutex, so lines
 * from different threads stay whole and the listener hears them in printed order.
 */
#include "Platform/Foundation/Log.h"

#include <cstdio>
#include <cstdlib>
#include <mutex>

namespace {
std::mutex& logMutex() {
    static std::mutex mutex;
    return mutex;
}
std::function<void(const std::string&)>& logObserver() {
    static std::function<void(const std::string&)> observer;
    return observer;
}
}  // namespace

namespace Log {

void print(const std::string& line) {
    std::lock_guard<std::mutex> lock(logMutex());
    std::fwrite(line.data(), 1, line.size(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
    // Runs with the mutex still held, so an observer must not call print or setObserver itself.
    if (logObserver()) logObserver()(line);
}

void setObserver(std::function<void(const std::string&)> observer) {
    std::lock_guard<std::mutex> lock(logMutex());
    logObserver() = std::move(observer);
}

}  // namespace Log

void fatalError(const std::string& message) {
    std::fprintf(stderr, "Fatal error: %s\n", message.c_str());
    std::fflush(stderr);
    std::abort();
}
