/*
 * Puts a dimming view over a window, with a card that asks for a rating. show() creates the sheet,
 * has build() fill it and adds it to the window. A touch on the stars goes to the sheet's
 * choose(), which stores the rating and asks for a redraw; drawing reads the rating back, so the
 * sheet holds the only copy. The view tree owns the card and its controls, while the sheet and the
 * stars refer to each other weakly.
 */
#include "Platform/StoreKit/SKReviewSheetView.h"

#include "Platform/Foundation/Bundle.h"
#include "Platform/UIKit/UIButton.h"
#include "Platform/UIKit/UIColor.h"
#include "Platform/UIKit/UIFont.h"
#include "Platform/UIKit/UIGraphics.h"
#include "Platform/UIKit/UILabel.h"
#include "Platform/UIKit/UITouch.h"
#include "Platform/UIKit/UIWindow.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr CGFloat kCardWidth = 270, kCardHeight = 180, kStarSide = 32;
constexpr int kStars = 5;

// Takes the first of the two keys that holds a non-empty string. A missing key, a value that is
// not a string or an empty one falls through, in the end to words that still fit the question:
// "Enjoying this app?".
std::string applicationName() {
    for (const char* key : {"CFBundleDisplayName", "CFBundleName"}) {
        const auto* value = Bundle::main().objectForInfoDictionaryKey(key);
        if (const std::string* name = value ? value->string() : nullptr; name && !name->empty()) return *name;
    }
    return "this app";
}

// Five outlined stars, the first `rating` filled; a touch on one chooses it.
class StarsView : public UIControl {
public:
    StarsView(const CGRect& frame, std::weak_ptr<SKReviewSheetView> sheet) : UIControl(frame), sheet_(std::move(sheet)) {
        isOpaque = false;
    }

    void touchesEnded(const UITouchSet& touches, const UIEvent* event) override {
        auto sheet = sheet_.lock();
        if (sheet && !touches.empty()) {
            const CGFloat x = (*touches.begin())->location(this).x;
            // The row is 200 wide as built, so each star owns 40 points: x = 95 gives 95 / 40 = 2
            // after truncation, plus 1, star 3. The clamp turns an x beyond either end into star 1
            // or 5, so a touch never chooses 0.
            sheet->choose(std::clamp(static_cast<int>(x / (bounds().width() / kStars)) + 1, 1, kStars));
        }
        UIControl::touchesEnded(touches, event);
    }

    void draw(const CGRect&) override {
        auto context = UIGraphicsGetCurrentContext();
        auto sheet = sheet_.lock();
        if (!context || !sheet) return;
        const CGFloat cell = bounds().width() / kStars;
        for (int star = 0; star < kStars; ++star) {
            context->beginPath();
            // Each star is centred in its cell: 20, 60, 100, 140 and 180 for a width of 200. With
            // a radius of 16 that leaves 8 points between neighbours.
            addStar(*context, CGPoint{cell * (star + 0.5), bounds().midY()}, kStarSide / 2);
            context->closePath();
            context->setStrokeColor(UIColor::systemBlue()->cgColor());
            context->setFillColor(UIColor::systemBlue()->cgColor());
            context->setLineWidth(1.5);
            // The index starts at 0, so a rating of 3 fills stars 0, 1 and 2 and outlines 3 and 4.
            if (star < sheet->rating()) context->fillPath();
            else context->strokePath();
        }
    }

private:
    static void addStar(CGContext& context, CGPoint centre, CGFloat radius) {
        for (int corner = 0; corner < 10; ++corner) {
            // Corners alternate between the tips (radius 16) and the notches (16 * 0.45 = 7.2), 36
            // degrees apart. The first lies at -90 degrees, straight up because y grows downwards.
            // The caller's closePath() joins the tenth corner to the first.
            const CGFloat r = corner % 2 == 0 ? radius : radius * 0.45;
            const double angle = -M_PI / 2 + corner * M_PI / 5;
            const CGPoint point{centre.x + r * std::cos(angle), centre.y + r * std::sin(angle)};
            if (corner == 0) context.move(point);
            else context.addLine(point);
        }
    }

    // Weak, because the sheet already owns this view through its card.
    std::weak_ptr<SKReviewSheetView> sheet_;
};

std::shared_ptr<UILabel> label(const CGRect& frame, const std::string& text, UIFontRef font) {
    auto view = std::make_shared<UILabel>(frame);
    view->setText(text);
    view->setFont(std::move(font));
    view->setTextAlignment(NSTextAlignment::center);
    view->numberOfLines = 0;
    return view;
}

}  // namespace

SKReviewSheetView::SKReviewSheetView(const CGRect& frame) : UIView(frame) {
    setBackgroundColor(UIColor::white(0, 0.4));
    autoresizingMask = static_cast<UIViewAutoresizing>(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
}

std::shared_ptr<SKReviewSheetView> SKReviewSheetView::show(const std::shared_ptr<UIWindow>& window) {
    if (!window) return nullptr;
    // Only direct subviews are searched, which is where show() puts a sheet. The caller gets null
    // both for this case and for a null window.
    for (const auto& view : window->subviews())
        if (std::dynamic_pointer_cast<SKReviewSheetView>(view)) return nullptr;
    auto sheet = std::make_shared<SKReviewSheetView>(window->bounds());
    // Not done in the constructor: build() hands out pointers from shared(), which need the owner
    // that make_shared sets up.
    sheet->build();
    window->addSubview(sheet);
    return sheet;
}

void SKReviewSheetView::build() {
    const CGRect area = bounds();
    // Centres the card on whole points: in an area of 375 by 667 the origin (52.5, 243.5) becomes
    // (53, 244).
    auto card = std::make_shared<UIView>(CGRect{{std::round(area.midX() - kCardWidth / 2),
                                                 std::round(area.midY() - kCardHeight / 2)},
                                                {kCardWidth, kCardHeight}});
    card->setBackgroundColor(UIColor::white(0.97, 1));
    card->layer()->setCornerRadius(14);
    card->autoresizingMask = static_cast<UIViewAutoresizing>(
        UIViewAutoresizingFlexibleTopMargin | UIViewAutoresizingFlexibleBottomMargin |
        UIViewAutoresizingFlexibleLeftMargin | UIViewAutoresizingFlexibleRightMargin);
    card->addSubview(label({{16, 16}, {kCardWidth - 32, 24}}, "Enjoying " + applicationName() + "?",
                           UIFont::boldSystemFont(17)));
    card->addSubview(label({{16, 42}, {kCardWidth - 32, 20}}, "Tap a star to rate it.", UIFont::systemFont(13)));
    auto stars = std::make_shared<StarsView>(CGRect{{35, 72}, {kCardWidth - 70, 44}},
                                             std::static_pointer_cast<SKReviewSheetView>(shared()));
    card->addSubview(stars);
    stars_ = stars;

    auto close = std::make_shared<UIButton>(CGRect{{0, kCardHeight - 48}, {kCardWidth, 48}});
    close->setTitle("Not Now", UIControlStateNormal);
    close->setTitleColor(UIColor::systemBlue(), UIControlStateNormal);
    std::weak_ptr<UIView> weak = shared();
    close->addTarget([weak](UIControl&) { if (auto sheet = weak.lock()) sheet->removeFromSuperview(); },
                     UIControlEventTouchUpInside);
    card->addSubview(close);
    closeButton_ = close;
    addSubview(card);
}

void SKReviewSheetView::choose(int stars) {
    // Accepts 0 too, which clears the rating and brings "Not Now" back. The title is all that
    // changes on the button; its action stays the same.
    rating_ = std::clamp(stars, 0, kStars);
    if (auto view = stars_.lock()) view->setNeedsDisplay();
    if (auto close = closeButton_.lock()) close->setTitle(rating_ > 0 ? "Submit" : "Not Now", UIControlStateNormal);
}
