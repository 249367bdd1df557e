#pragma once
// SHA-256 of a file, used to check downloaded archives before anything in them is used.

#include <optional>
#include <string>

// Lower-case hexadecimal digest; absent when the file cannot be read.
std::optional<std::string> sha256HexOfFile(const std::string& path);
