#pragma once
// The removal engine of the basic mode: fills the marked area of a picture with patches
// from its surroundings on a high-priority worker queue, reporting progress and the
// finished picture to its delegate (from that queue; the delegate hops to main itself).

#include "Platform/UIKit/UIImage.h"

#include <memory>

class ExemplarInpainter;

class InpaintDelegate {
public:
    virtual ~InpaintDelegate() = default;
    // Share of the working target already filled, 0 to 1.
    virtual void setProgress(float progress) = 0;
    // The finished picture, once per request.
    virtual void inpaintedImage(const UIImageRef& image) = 0;
};

class ImageInpaint : public std::enable_shared_from_this<ImageInpaint> {
public:
    ImageInpaint();
    ~ImageInpaint();

    std::shared_ptr<InpaintDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(const std::shared_ptr<InpaintDelegate>& delegate) { delegate_ = delegate; }

    // Whether the marked share of the mask lies strictly between 1e-6 and 0.6.
    bool shouldProcessImage(const UIImage& mask) const;
    // Whether the marked share is below 1e-14, that is nothing is marked.
    bool isMaskEmpty(const UIImage& mask) const;
    // Queues the preparation and the fill on a worker; one request at a time.
    void setImage(const UIImage& image, const UIImage& sourceMask);

    // Marked share of a mask picture: non-zero grey pixels over the point area.
    static float maskShare(const UIImage& mask);

private:
    static int countMarked(const CGImage& bitmap);
    void initializeThings();
    void runLoop();
    void returnImage();

    std::unique_ptr<ExemplarInpainter> engine_;
    std::weak_ptr<InpaintDelegate> delegate_;
};
