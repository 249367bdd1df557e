#include "Src/Extensions/ImageContext.h"

#include "Platform/UIKit/UIGraphics.h"

UIImageRef drawImageInContext(CGSize size, CGFloat scale, const std::function<void()>& drawing) {
    // An empty size pushes no context; ending then would pop someone else's.
    if (!(size.width > 0 && size.height > 0)) return nullptr;
    UIGraphicsBeginImageContextWithOptions(size, false, scale);
    if (!UIGraphicsGetCurrentContext()) return nullptr;
    drawing();
    auto result = UIGraphicsGetImageFromCurrentImageContext();
    UIGraphicsEndImageContext();
    return result;
}
