#pragma once
// Makes the image picker's grid pictures away from the main thread: a few at a time on a global
// queue (a library of hundreds of large photos must not flood the pool), the cells in view first,
// then the rest in library order. What the decodes in flight may hold together is bounded too: each
// weighs what its file's header promises, and the next waits while it would pass the budget (one
// picture over the budget still goes, alone). Pictures already in the shared cache are handed over
// at once. Results come back on the main queue and are dropped once the loader has gone with its
// picker.

#include "Platform/UIKit/UIImage.h"

class DispatchQueue;

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class UIImagePickerThumbnailLoader : public std::enable_shared_from_this<UIImagePickerThumbnailLoader> {
public:
    using Maker = std::function<UIImageRef(const std::string& path, int side)>;
    using Delivery = std::function<void(std::size_t index, const UIImageRef& picture)>;
    // The bytes making the picture will hold at its peak.
    using Promise = std::function<std::size_t(const std::string& path, int side)>;

    // One path per cell; an empty path has no picture to make (a movie). Pictures are side × side
    // pixels. The work goes to `workers` (a global queue when null).
    UIImagePickerThumbnailLoader(std::vector<std::string> paths, int side, Delivery deliver,
                                 Maker make = makeThumbnail, std::size_t maxInFlight = defaultInFlight(),
                                 Promise promise = promiseOf, std::size_t budgetBytes = kDefaultBudget,
                                 std::shared_ptr<DispatchQueue> workers = nullptr);

    // Main thread. Hands over what the cache holds and queues the rest; again after stop, it
    // takes up what is still missing.
    void start();
    // Main thread. Nothing more is begun; what is being made still arrives.
    void stop();
    // Main thread. The cells in view are [first, last): what is queued among them goes next.
    void setVisible(std::size_t first, std::size_t last);

    // The upright middle of the picture filling a side × side square, from a decode reduced to about
    // that size.
    static UIImageRef makeThumbnail(const std::string& path, int side);
    // From the file's first bytes: the file read whole, and the decode's pixels at the size the
    // header promises (reduced as makeThumbnail decodes) with what the decoder holds beside them.
    // A header that cannot be found promises more than any budget; an unreadable file, nothing.
    static std::size_t promiseOf(const std::string& path, int side);
    static std::size_t defaultInFlight();
    // A few large photos at a time, many small ones.
    static constexpr std::size_t kDefaultBudget = std::size_t(256) << 20;

private:
    enum class State { none, queued, making, done };

    void fill();
    bool takeNext(std::size_t& index);
    void finished(std::size_t index, const UIImageRef& picture);
    std::size_t promised(std::size_t index);

    std::vector<std::string> paths_;
    int side_;
    Delivery deliver_;
    Maker make_;
    std::size_t maxInFlight_;
    Promise promise_;
    std::size_t budget_;
    std::shared_ptr<DispatchQueue> workers_;
    std::vector<State> states_;
    std::vector<std::optional<std::size_t>> promises_;  // asked once, when the picture is next
    std::size_t inFlight_ = 0;
    std::size_t bytesInFlight_ = 0;
    std::size_t visibleFirst_ = 0, visibleLast_ = 0;
    bool running_ = false;
};
