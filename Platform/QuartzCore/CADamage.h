#pragma once
// Damage tracking for the window host: which parts of the screen changed since the last frame.
// Layers report their changes; collect() walks the shown tree once per frame, remembers where
// each shown layer's subtree lies on screen, and returns the old and new places of whatever
// changed (contents, geometry, opacity, hidden, sublayers, running animations). Main thread.

#include <cstdint>
#include <memory>
#include <vector>

#include "Platform/CoreGraphics/CGAffineTransform.h"
#include "Platform/CoreGraphics/CGGeometry.h"

class CALayer;

class CADamage {
public:
    // Device rectangles in whole pixels, inside `screen`, to draw again for the tree under
    // root placed by rootToDevice: few and not overlapping; empty when nothing shown changed.
    // A rectangle mostly painted over by one opaque layer comes split into the part it covers
    // (see occluder()) and the rest.
    // Forgets the changes it has seen.
    // With `moves`, a layer marked by setMovesWithBounds() whose bounds origin alone moved by whole
    // pixels is not drawn again: its pixels are to be moved (before the damage is drawn), and the
    // damage holds only what they leave uncovered and what changed.
    struct Move {
        CGRect area;  // whole pixels, moved by (dx, dy) and clipped to it
        int dx = 0, dy = 0;
    };
    static std::vector<CGRect> collect(const CALayer& root, const CGAffineTransform& rootToDevice, const CGRect& screen,
                                       std::vector<Move>* moves = nullptr);
    // Layers whose content scrolls with their bounds origin and that draw nothing of their own but
    // their background: their pixels may be moved instead of drawn again.
    static void setMovesWithBounds(const CALayer& layer, bool moves);
    // Forgets the changes without a frame (nothing is shown).
    static void discard();
    // True when some layer changed, went away or animates since the last collect().
    static bool pending();
    // Where the layer's subtree lay on screen in the last collected frame; null when it was
    // not shown then.
    static const CGRect* screenBox(const CALayer& layer);

    // The layer that paints every pixel of `area` opaquely, one of the rectangles the last
    // collect() returned: nothing drawn before it shows there. Null when there is none.
    static std::shared_ptr<const CALayer> occluder(const CGRect& area);
    // Whether `layer` is a superlayer (at any depth) of `of`.
    static bool isAncestor(const CALayer& layer, const CALayer& of);

    // Merges rectangles (whole pixels) into at most `limit` that cover them, joining those
    // that overlap or whose joint box wastes little.
    static std::vector<CGRect> merged(std::vector<CGRect> rects, std::size_t limit);

    // Whether the layer changed since the last collect().
    static bool changed(const CALayer& layer);
    // The part of its contents (contents pixels) that the layer's change since the last
    // collect() was confined to; null when the change was more than that.
    static CGRect contentsPart(const CALayer& layer);
    // Confines the layer's change to a part of its contents: said right after setContents() with
    // a picture of the same size that differs only there. Any other change undoes it.
    static void setContentsPart(const CALayer& layer, const CGRect& part);

    // From CALayer.
    static void noteChanged(CALayer& layer);
    static void noteDestroyed(CALayer& layer);
};
