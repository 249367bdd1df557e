#pragma once
// The skeleton the blur and double-exposure screens share: the black root, the top bar's back,
// compare and save wired to the screen's actions (and a title where the screen has one), and the
// clipped canvas between the bar and the screen's own bottom panel. Each screen adds its own
// controls below the canvas.

#include "Platform/UIKit/UILabel.h"
#include "Src/Shell/ScreenLayout.h"

#include <memory>
#include <optional>
#include <string>

template <typename Screen, typename Canvas>
struct CanvasScreen {
    std::weak_ptr<Screen> owner;
    std::shared_ptr<UIView> root;
    CGFloat width = 0;
    // Where the screen's bottom panel starts.
    CGFloat canvasBottom = 0;
    std::shared_ptr<Canvas> canvas;
    std::shared_ptr<UIButton> back, compare, save;
    std::shared_ptr<UILabel> title;  // none without a title
};

template <typename Screen>
struct CanvasScreenActions {
    ScreenLayout::ActionOf<Screen> back, before, after, save;
};

template <typename Canvas, typename Screen>
CanvasScreen<Screen, Canvas> makeCanvasScreen(const std::shared_ptr<Screen>& screen, CGFloat panelHeight,
                                              const CanvasScreenActions<Screen>& actions,
                                              const std::optional<std::string>& title = std::nullopt) {
    using namespace ScreenLayout;
    CanvasScreen<Screen, Canvas> layout;
    layout.owner = screen;
    layout.root = makeScreenRoot();
    layout.width = layout.root->bounds().size.width;
    layout.back = makeButton(leadingBarButtonFrame(), "Back");
    connect(*layout.back, layout.owner, actions.back);
    layout.compare = makeButton(centerBarButtonFrame(layout.width), "Compare");
    connectCompare(*layout.compare, layout.owner, actions.before, actions.after);
    layout.save = makePillButton(trailingBarButtonFrame(layout.width), "Save");
    connect(*layout.save, layout.owner, actions.save);
    if (title) {
        layout.title = std::make_shared<UILabel>(CGRect{{60, kTopBarY + 5}, {layout.width - 120, 40}});
        layout.title->setText(*title);
        layout.title->setTextAlignment(NSTextAlignment::center);
        layout.title->setTextColor(UIColor::white());
    }
    const CGFloat canvasTop = kTopBarY + kTopBarHeight;
    layout.canvasBottom = layout.root->bounds().size.height - panelHeight;
    layout.canvas = std::make_shared<Canvas>(CGRect{{0, canvasTop}, {layout.width, layout.canvasBottom - canvasTop}});
    layout.canvas->setClipsToBounds(true);
    return layout;
}
