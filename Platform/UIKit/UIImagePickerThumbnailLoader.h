#pragma once
// Makes the image picker's grid pictures away from the main thread: a few at a time on a global
// queue (a library of hundreds of large photos must not flood the pool), the cells in view first,
// then the rest in library order. Pictures already in the shared cache are handed over at once.
// Results come back on the main queue and are dropped once the loader has gone with its picker.

#include "Platform/UIKit/UIImage.h"

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class UIImagePickerThumbnailLoader : public std::enable_shared_from_this<UIImagePickerThumbnailLoader> {
public:
    using Maker = std::function<UIImageRef(const std::string& path, int side)>;
    using Delivery = std::function<void(std::size_t index, const UIImageRef& picture)>;

    // One path per cell; an empty path has no picture to make (a movie). Pictures are side × side pixels.
    UIImagePickerThumbnailLoader(std::vector<std::string> paths, int side, Delivery deliver,
                                 Maker make = makeThumbnail, std::size_t maxInFlight = defaultInFlight());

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
    static std::size_t defaultInFlight();

private:
    enum class State { none, queued, making, done };

    void fill();
    bool takeNext(std::size_t& index);
    void finished(std::size_t index, const UIImageRef& picture);

    std::vector<std::string> paths_;
    int side_;
    Delivery deliver_;
    Maker make_;
    std::size_t maxInFlight_;
    std::vector<State> states_;
    std::size_t inFlight_ = 0;
    std::size_t visibleFirst_ = 0, visibleLast_ = 0;
    bool running_ = false;
};
