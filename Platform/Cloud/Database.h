#pragma once
// A small realtime-database client: the database is one JSON document at the address
// of the service configuration; references name nodes by path and read them once.
// In a document read from a file:// address, "{documentFolder}" inside a text stands
// for the file address of the document's folder, so a catalogue shipped in the bundle
// can point at archives beside it.

#include "Platform/Foundation/PropertyList.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class DataSnapshot {
public:
    DataSnapshot(std::string key, std::optional<PropertyList::Value> value);

    const std::string& key() const { return key_; }
    // Absent for a node that does not exist (or is null in the document).
    const std::optional<PropertyList::Value>& value() const { return value_; }
    bool exists() const { return value_.has_value(); }
    // Object members by key order; array elements with their index as key.
    std::vector<DataSnapshot> children() const;
    std::size_t childrenCount() const;

private:
    std::string key_;
    std::optional<PropertyList::Value> value_;
};

struct DatabaseError {
    std::string localizedDescription;
};

enum class DataEventType { value };

class DatabaseReference : public std::enable_shared_from_this<DatabaseReference> {
public:
    using Snapshot = std::function<void(const DataSnapshot&)>;
    using Cancel = std::function<void(const DatabaseError&)>;

    explicit DatabaseReference(std::vector<std::string> path);

    // A reference below this one; "a/b" descends two levels.
    std::shared_ptr<DatabaseReference> child(const std::string& path) const;
    // The last path component; empty for the root.
    std::string key() const;
    std::string path() const;

    // Reads the node once; the snapshot (or the failure) arrives on the main queue.
    void observeSingleEvent(DataEventType type, Snapshot with, Cancel withCancel = nullptr) const;

private:
    std::vector<std::string> path_;
};

class Database {
public:
    // The default database of the configured cloud services.
    static Database& database();
    std::shared_ptr<DatabaseReference> reference() const;
};

// The value of the document at a path (exposed for tests of the document format).
std::optional<PropertyList::Value> databaseValueAt(const PropertyList::Value& document,
                                                   const std::vector<std::string>& path);
// Parses a JSON document into property-list values; nulls are dropped. Absent when it is no JSON.
std::optional<PropertyList::Value> parseDatabaseDocument(const std::string& json, const std::string& documentFolder);
