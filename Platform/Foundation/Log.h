#pragma once
// Console lines of the application, and the stop for broken programming invariants.

#include <functional>
#include <string>

namespace Log {

// Writes one console line to standard output (thread-safe, flushed).
void print(const std::string& line);

// Tests listen to the console lines; an empty function stops listening.
void setObserver(std::function<void(const std::string&)> observer);

}  // namespace Log

// Prints the message to standard error and aborts: only for broken invariants,
// never for failures that come from outside.
[[noreturn]] void fatalError(const std::string& message);
