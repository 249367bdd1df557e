#pragma once
// Internal to the cloud clients: reads a document from a file:// or http(s):// address.

#include "Platform/Foundation/Data.h"
#include "Platform/Foundation/URL.h"

#include <functional>
#include <optional>
#include <string>

// The completion runs on the main queue with the body, or none and the reason.
void fetchDocument(const URL& address, std::function<void(std::optional<Data>, std::string error)> completion);
