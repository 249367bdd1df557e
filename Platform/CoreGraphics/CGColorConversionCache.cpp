/*
 * Looks up a conversion by profile digest, model and depth, and builds it on a miss. The list and
 * its order are guarded by one mutex, which is released while a conversion is built, so the list
 * is searched again before the new entry goes in. Callers share ownership of what they get.
 */
#include "Platform/CoreGraphics/CGColorConversionCache.h"

#include "Platform/Foundation/SHA256.h"

#include <atomic>
#include <list>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace {

struct Entry {
    std::string key;
    std::shared_ptr<const CGColorConversion> conversion;
};

// Most recently used first. Workers may still decode when the process ends: never destroyed.
struct Cache {
    std::mutex lock;
    std::list<Entry> entries;
    std::atomic<std::uint64_t> built{0};
};

Cache& cache() {
    static Cache* shared = new Cache();
    return *shared;
}

// The digest is followed by one digit for the model and one for the depth, so grey at sixteen bits
// ends in "11". The same profile used for other pixels therefore gets an entry of its own.
std::string keyOf(const std::uint8_t* profile, std::size_t count, CGColorConversion::Model model,
                  CGColorConversion::Depth depth) {
    std::string key = sha256Hex(std::vector<std::uint8_t>(profile, profile + count));
    key += static_cast<char>('0' + static_cast<int>(model));
    key += static_cast<char>('0' + static_cast<int>(depth));
    return key;
}

}  // namespace

std::shared_ptr<const CGColorConversion> CGColorConversionCache::conversion(const std::uint8_t* profile,
                                                                            std::size_t count,
                                                                            CGColorConversion::Model model,
                                                                            CGColorConversion::Depth depth) {
    if (profile == nullptr || count > CGColorConversion::kMaxProfileBytes) return nullptr;
    const std::string key = keyOf(profile, count, model, depth);
    Cache& c = cache();
    {
        std::lock_guard<std::mutex> guard(c.lock);
        for (auto it = c.entries.begin(); it != c.entries.end(); ++it)
            if (it->key == key) {
                // Splicing relinks the node without copying it, so the iterator stays valid for
                // the return.
                c.entries.splice(c.entries.begin(), c.entries, it);
                return it->conversion;
            }
    }
    // Built outside the lock: other pictures go on converting meanwhile. Little CMS keeps the
    // transform's last-colour cache per call, so one transform serves several threads at once.
    std::shared_ptr<const CGColorConversion> made = CGColorConversion::fromICC(profile, count, model, depth);
    // Counts attempts, including those that gave no conversion or lost the race below.
    ++c.built;
    std::lock_guard<std::mutex> guard(c.lock);
    // Another thread may have added the same key during the build. Its entry wins and this one is
    // dropped, which keeps keys unique.
    for (const Entry& entry : c.entries)
        if (entry.key == key) return entry.conversion;
    c.entries.push_front(Entry{key, made});
    // Dropping an entry releases the cache's share alone; a caller still using the conversion
    // keeps it alive.
    if (c.entries.size() > kCapacity) c.entries.pop_back();
    return made;
}

std::uint64_t CGColorConversionCache::conversionsBuilt() { return cache().built.load(); }
