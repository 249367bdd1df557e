#pragma once
// SHA-256 digests as lower-case hexadecimal text, the form the recorded digests of models,
// archives and the deferred module are written in.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

std::string sha256Hex(const std::vector<std::uint8_t>& bytes);
// Of a file read to its end with plain reads; absent when it cannot be opened or read, or is not
// a regular file (a folder, a FIFO), so that callers can say so instead of failing deep inside
// a stream or waiting forever.
std::optional<std::string> sha256HexOfFile(const std::string& path);
