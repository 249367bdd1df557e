/*
 * Looks up ready-made coverage rows by a string key and calls the given maker only on a miss. One
 * process-wide cache holds the results behind a mutex, with a running count of stored floats and a
 * use counter that decides which entry goes first. The maker runs with the lock released, so slow
 * rasterising does not block other lookups.
 */
#include "Platform/CoreGraphics/CGTextCoverage.h"

#include <cstdint>
#include <mutex>
#include <unordered_map>

namespace {

// A screenful of labels several times over.
constexpr std::size_t kBudgetFloats = std::size_t(2) << 20;
constexpr std::size_t kMaxEntries = 512;

struct Entry {
    std::shared_ptr<const CGCoverageRows> rows;
    std::uint64_t lastUse = 0;
};

struct Cache {
    std::mutex lock;
    std::unordered_map<std::string, Entry> entries;
    std::size_t floats = 0;
    std::uint64_t clock = 0;

    // Drops the least recently used entries until the new one fits.
    void makeRoom(std::size_t wanted) {
        while (!entries.empty() && (floats + wanted > kBudgetFloats || entries.size() >= kMaxEntries)) {
            auto oldest = entries.begin();
            for (auto it = entries.begin(); it != entries.end(); ++it)
                if (it->second.lastUse < oldest->second.lastUse) oldest = it;
            floats -= oldest->second.rows->coverage.size();
            entries.erase(oldest);
        }
    }
};

Cache& cache() {
    // Allocated once and not deleted, so lookups during program exit still find a live cache.
    static Cache* shared = new Cache();
    return *shared;
}

}  // namespace

std::shared_ptr<const CGCoverageRows> CGTextCoverage::find(const std::string& key,
                                                           const std::function<CGCoverageRows()>& make) {
    Cache& c = cache();
    {
        std::lock_guard<std::mutex> guard(c.lock);
        auto it = c.entries.find(key);
        if (it != c.entries.end()) {
            it->second.lastUse = ++c.clock;
            return it->second.rows;
        }
    }
    // Made without the lock, so another thread may store the same key meanwhile; the second lookup
    // below then returns that copy and drops this one.
    auto made = std::make_shared<const CGCoverageRows>(make());
    // Too large to keep: drawn this once.
    if (made->coverage.size() > kBudgetFloats / 4) return made;
    std::lock_guard<std::mutex> guard(c.lock);
    auto it = c.entries.find(key);
    if (it != c.entries.end()) return it->second.rows;
    c.makeRoom(made->coverage.size());
    c.entries[key] = Entry{made, ++c.clock};
    c.floats += made->coverage.size();
    return made;
}
