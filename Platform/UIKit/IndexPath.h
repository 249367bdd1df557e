#pragma once
// The position of an item: its section and its index in the section.

#include <tuple>

struct IndexPath {
    int item = 0;
    int section = 0;

    IndexPath() = default;
    IndexPath(int item, int section) : item(item), section(section) {}
    int row() const { return item; }

    bool operator==(const IndexPath& o) const { return item == o.item && section == o.section; }
    bool operator!=(const IndexPath& o) const { return !(*this == o); }
    bool operator<(const IndexPath& o) const { return std::tie(section, item) < std::tie(o.section, o.item); }
};
