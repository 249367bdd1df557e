#pragma once
// The stand-in phone's screen: 390 × 844 points at scale 3 unless a test or the host changes it.

#include "Platform/CoreGraphics/CGGeometry.h"

#include <memory>

class UIScreen {
public:
    static std::shared_ptr<UIScreen> main();

    CGRect bounds() const;
    CGFloat scale() const;
    CGFloat nativeScale() const { return scale(); }

    // Portrait size in points; a landscape orientation swaps it in bounds().
    void setSize(CGSize size);
    void setScale(CGFloat scale);
    // Restores the default phone (tests).
    void reset();

private:
    CGSize size_{390, 844};
    CGFloat scale_ = 3;
};
