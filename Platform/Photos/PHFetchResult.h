/*
 * Wraps a vector of shared objects behind read-only access, answering null where an object is
 * asked for that the list does not have.
 */
#pragma once
// An ordered, fixed list of fetched objects.

#include <cstddef>
#include <memory>
#include <vector>

template <typename T>
class PHFetchResult {
public:
    PHFetchResult() = default;
    explicit PHFetchResult(std::vector<std::shared_ptr<T>> objects) : objects_(std::move(objects)) {}

    std::size_t count() const { return objects_.size(); }
    std::shared_ptr<T> firstObject() const { return objects_.empty() ? nullptr : objects_.front(); }
    std::shared_ptr<T> lastObject() const { return objects_.empty() ? nullptr : objects_.back(); }
    // The index is unsigned, so one comparison is enough: with 3 objects, 3 gives null, and so
    // does a converted -1.
    std::shared_ptr<T> objectAtIndex(std::size_t index) const { return index < objects_.size() ? objects_[index] : nullptr; }
    const std::vector<std::shared_ptr<T>>& objects() const { return objects_; }

private:
    std::vector<std::shared_ptr<T>> objects_;
};
