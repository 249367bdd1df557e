#pragma once
// The skeleton the blur and double-exposure screens share: the black root, the top bar's back,
// compare and save wired to the screen's actions, and the clipped canvas area between the bar and
// the screen's own bottom panel. Each screen adds its own controls below the canvas.

#include "Src/Shell/ScreenLayout.h"

#include <memory>

struct CanvasScreen {
    std::shared_ptr<UIView> root;
    CGFloat width = 0;
    // Where the screen's bottom panel starts.
    CGFloat canvasBottom = 0;
    CGRect canvasFrame;
    std::shared_ptr<UIButton> back, compare, save;

    template <typename Canvas>
    std::shared_ptr<Canvas> makeCanvas() const {
        auto canvas = std::make_shared<Canvas>(canvasFrame);
        canvas->setClipsToBounds(true);
        return canvas;
    }
};

template <typename Screen>
struct CanvasScreenActions {
    ScreenLayout::ActionOf<Screen> back, before, after, save;
};

template <typename Screen>
CanvasScreen makeCanvasScreen(const std::weak_ptr<Screen>& screen, CGFloat panelHeight,
                              const CanvasScreenActions<Screen>& actions) {
    using namespace ScreenLayout;
    CanvasScreen layout;
    layout.root = makeScreenRoot();
    layout.width = layout.root->bounds().size.width;
    layout.back = makeButton(leadingBarButtonFrame(), "Back");
    connect(*layout.back, screen, actions.back);
    layout.compare = makeButton(centerBarButtonFrame(layout.width), "Compare");
    connectCompare(*layout.compare, screen, actions.before, actions.after);
    layout.save = makePillButton(trailingBarButtonFrame(layout.width), "Save");
    connect(*layout.save, screen, actions.save);
    const CGFloat canvasTop = kTopBarY + kTopBarHeight;
    layout.canvasBottom = layout.root->bounds().size.height - panelHeight;
    layout.canvasFrame = {{0, canvasTop}, {layout.width, layout.canvasBottom - canvasTop}};
    return layout;
}
