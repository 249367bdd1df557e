#pragma once
// Property lists: a value tree read from XML or binary files and written as XML.

#include "Platform/Foundation/Data.h"

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace PropertyList {

// Seconds since 1970-01-01 UTC.
struct Date {
    double secondsSince1970 = 0;
    bool operator==(const Date& other) const { return secondsSince1970 == other.secondsSince1970; }
};

class Value;
using Array = std::vector<Value>;
using Dictionary = std::map<std::string, Value>;

class Value {
public:
    enum class Kind { boolean, integer, real, string, data, date, array, dictionary };

    Value() : storage_(Dictionary{}) {}
    Value(bool value) : storage_(value) {}
    Value(int value) : storage_(static_cast<std::int64_t>(value)) {}
    Value(std::int64_t value) : storage_(value) {}
    Value(double value) : storage_(value) {}
    Value(const char* value) : storage_(std::string(value)) {}
    Value(std::string value) : storage_(std::move(value)) {}
    Value(Data value) : storage_(std::move(value)) {}
    Value(Date value) : storage_(value) {}
    Value(Array value) : storage_(std::move(value)) {}
    Value(Dictionary value) : storage_(std::move(value)) {}

    Kind kind() const { return static_cast<Kind>(storage_.index()); }

    // Each accessor is absent (null) when the value is of another kind.
    const bool* boolean() const { return std::get_if<bool>(&storage_); }
    const std::int64_t* integer() const { return std::get_if<std::int64_t>(&storage_); }
    const double* real() const { return std::get_if<double>(&storage_); }
    const std::string* string() const { return std::get_if<std::string>(&storage_); }
    const Data* data() const { return std::get_if<Data>(&storage_); }
    const Date* date() const { return std::get_if<Date>(&storage_); }
    const Array* array() const { return std::get_if<Array>(&storage_); }
    const Dictionary* dictionary() const { return std::get_if<Dictionary>(&storage_); }
    Array* array() { return std::get_if<Array>(&storage_); }
    Dictionary* dictionary() { return std::get_if<Dictionary>(&storage_); }

    // A dictionary's entry, absent when this is no dictionary or has no such key.
    const Value* find(const std::string& key) const;

    bool operator==(const Value& other) const { return storage_ == other.storage_; }
    bool operator!=(const Value& other) const { return !(storage_ == other.storage_); }

private:
    std::variant<bool, std::int64_t, double, std::string, Data, Date, Array, Dictionary> storage_;
};

// Reads XML or binary property lists; absent (with the reason in *error) when they do not parse.
std::optional<Value> read(const Data& bytes, std::string* error = nullptr);
std::optional<Value> readFile(const std::string& path, std::string* error = nullptr);

Data writeXML(const Value& value);
// Written atomically, so a crash never leaves half a file.
bool writeFile(const Value& value, const std::string& path, std::string* error = nullptr);

}  // namespace PropertyList
