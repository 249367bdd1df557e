#pragma once
// Where the loupe sits while a finger paints: in its home corner at the top, or mirrored to the
// other side when the finger comes under it. Shared by every canvas that shows a loupe.

#include "Platform/CoreGraphics/CGGeometry.h"
#include "Platform/Metal/MTLTexture.h"
#include "Src/Rendering/LoupeHooks.h"

#include <memory>

class MagnifyingView;

namespace LoupePlacement {

// The home frame mirrored across a canvas of the given width.
CGRect mirrored(CGRect home, CGFloat width);
// At the start of a stroke: home, or mirrored when the finger starts under home.
void place(MagnifyingView& loupe, CGRect home, CGFloat width, CGPoint touch);
// During a stroke: moves away, animated, when the finger reaches the loupe.
void avoid(const std::shared_ptr<MagnifyingView>& loupe, CGRect home, CGFloat width, CGPoint touch);
void hide(MagnifyingView& loupe);
// Shows the loupe and draws the texture around (x, y) into it.
void show(MagnifyingView& loupe, const std::shared_ptr<MTLTexture>& texture, double x, double y, float widthScale,
          float heightScale, float size);
// The above, for a painting canvas to drive its loupe with.
LoupeHooks hooks();

}  // namespace LoupePlacement
