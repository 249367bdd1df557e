#pragma once
// Machine identifiers and the marketing names of the devices they belong to.

#include <string>
#include <unordered_map>

const std::unordered_map<std::string, std::string>& deviceModelTable();
