/*
 * Builds the view trees for alerts, action sheets and the share sheet: a dimmed backdrop the size
 * of the screen, holding a card with texts above its buttons. Both builders create the card with
 * its final width and no height, let addTexts() fill it and report the height used, then set the
 * real frame and add the buttons. Taps leave through the caller's callback. The alert is read only
 * while its view is built, so a later change to its actions does not reach a view that already
 * exists.
 */
#include "Platform/UIKit/UIAlertControllerView.h"

#include "Platform/UIKit/UIAlertController.h"
#include "Platform/UIKit/UIButton.h"
#include "Platform/UIKit/UIColor.h"
#include "Platform/UIKit/UIFont.h"
#include "Platform/UIKit/UILabel.h"
#include "Platform/UIKit/UIScreen.h"
#include "Platform/UIKit/UITraitCollection.h"
#include "Platform/UIKit/UIView.h"

#include <algorithm>

namespace {
constexpr CGFloat kAlertWidth = 270;
constexpr CGFloat kButtonHeight = 44;
constexpr CGFloat kPadding = 16;
constexpr CGFloat kTitleHeight = 24;
constexpr CGFloat kMessageLineHeight = 18;  // at least one line
constexpr CGFloat kSheetMargin = 8;
constexpr CGFloat kHomeIndicator = 34;

const UIViewAutoresizing kFlexibleSize =
    static_cast<UIViewAutoresizing>(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);

// The colours of the card in the light and the dark interface style.
struct Palette {
    UIColorRef card, button, text, disabled, destructive, action;
};

const Palette& lightPalette() {
    static const Palette palette{UIColor::white(0.95, 1), UIColor::white(0.99, 1), UIColor::black(),
                                 UIColor::lightGray(), UIColor::red(), UIColor::systemBlue()};
    return palette;
}

const Palette& darkPalette() {
    static const Palette palette{UIColor::white(0.17, 1), UIColor::white(0.21, 1), UIColor::white(),
                                 UIColor::darkGray(), UIColor::make(1, 0.27, 0.23, 1), UIColor::make(0.04, 0.52, 1, 1)};
    return palette;
}

// The alert's own style, else its presenter's, which falls back to the window's.
const Palette& paletteFor(const UIAlertController& alert) {
    // An alert with no style of its own under a dark presenter gets the dark palette. Without a
    // presenter the style stays unspecified and the light one is used, so the presenter has to be
    // known when the view is built.
    auto style = alert.overrideUserInterfaceStyle();
    if (style == UIUserInterfaceStyle::unspecified) {
        if (auto presenter = alert.presentingViewController()) style = presenter->traitCollection().userInterfaceStyle;
    }
    return style == UIUserInterfaceStyle::dark ? darkPalette() : lightPalette();
}

std::shared_ptr<UIView> makeBackdrop() {
    auto backdrop = std::make_shared<UIView>(UIScreen::main()->bounds());
    backdrop->autoresizingMask = kFlexibleSize;
    backdrop->setBackgroundColor(UIColor::white(0, 0.4));
    return backdrop;
}

std::shared_ptr<UIView> makeCard(const CGRect& frame, const Palette& palette) {
    auto card = std::make_shared<UIView>(frame);
    card->setBackgroundColor(palette.card);
    card->layer()->setCornerRadius(14);
    // Without clipping, the square backgrounds of the bottom buttons would cover the card's
    // rounded corners.
    card->setClipsToBounds(true);
    return card;
}

// The title and message block; returns its height.
CGFloat addTexts(UIView& card, const std::optional<std::string>& title, const std::optional<std::string>& message,
                 const Palette& palette) {
    // Read from the card, which therefore needs its final width before this call: 270 leaves 238
    // for the text.
    const CGFloat width = card.bounds().size.width - 2 * kPadding;
    CGFloat y = kPadding;
    if (title && !title->empty()) {
        // A long title wraps onto further lines rather than being cut at both ends.
        auto label = std::make_shared<UILabel>(CGRect{kPadding, y, width, kTitleHeight});
        label->setText(*title);
        label->setFont(UIFont::boldSystemFont(17));
        label->setTextColor(palette.text);
        label->setTextAlignment(NSTextAlignment::center);
        label->numberOfLines = 0;
        // Text, font and line count are set before measuring, as the result depends on them. The
        // huge height leaves the text free to wrap, and the maximum keeps a short title at 24
        // points.
        const CGFloat height = std::max(kTitleHeight, label->sizeThatFits(CGSize{width, 1e6}).height);
        label->setFrame(CGRect{kPadding, y, width, height});
        card.addSubview(label);
        y += height;
    }
    if (message && !message->empty()) {
        auto label = std::make_shared<UILabel>(CGRect{kPadding, y, width, kMessageLineHeight});
        label->setFont(UIFont::systemFont(13));
        label->setTextColor(palette.text);
        label->setText(*message);
        label->setTextAlignment(NSTextAlignment::center);
        label->numberOfLines = 0;
        const CGFloat height = std::max(kMessageLineHeight, label->sizeThatFits(CGSize{width, 1e6}).height);
        label->setFrame(CGRect{kPadding, y, width, height});
        card.addSubview(label);
        y += height;
    }
    // An absent or empty text takes no room. With both at their minimum heights the result is 16 +
    // 24 + 18 + 16 = 74, with the title alone 56, and with neither just the padding, 32.
    return y + kPadding;
}

std::shared_ptr<UIButton> makeButton(const CGRect& frame, const std::string& title, UIColorRef color, bool bold,
                                     const Palette& palette, std::function<void()> action) {
    auto button = std::make_shared<UIButton>(frame);
    button->setBackgroundColor(palette.button);
    button->setTitle(title, UIControlStateNormal);
    button->setTitleColor(color, UIControlStateNormal);
    button->titleLabel()->setFont(bold ? UIFont::boldSystemFont(17) : UIFont::systemFont(17));
    button->addTarget([action](UIControl&) { action(); }, UIControlEventTouchUpInside);
    return button;
}

UIColorRef colorFor(const UIAlertAction& action, const Palette& palette) {
    // Being disabled outranks the style, so a disabled destructive action is not shown in red.
    if (!action.isEnabled()) return palette.disabled;
    return action.style() == UIAlertActionStyle::destructive ? palette.destructive : palette.action;
}
}  // namespace

std::shared_ptr<UIView> makeAlertView(const UIAlertController& alert, std::function<void(std::size_t)> onTap) {
    auto backdrop = makeBackdrop();
    const CGRect screen = backdrop->bounds();
    const auto& actions = alert.actions();
    const bool sheet = alert.preferredStyle() == UIAlertControllerStyle::actionSheet;
    // Two alert buttons sit side by side; otherwise they stack.
    const bool sideBySide = !sheet && actions.size() == 2;
    // An action sheet with two actions still has two rows. With no actions there are none, and the
    // card is just its text.
    const std::size_t rows = sideBySide ? 1 : actions.size();
    const CGFloat width = sheet ? screen.size.width - 2 * kSheetMargin : kAlertWidth;
    const Palette& palette = paletteFor(alert);
    auto card = makeCard(CGRect{0, 0, width, 0}, palette);
    const CGFloat textHeight = addTexts(*card, alert.alertTitle(), alert.message(), palette);
    const CGFloat height = textHeight + rows * kButtonHeight;
    const CGFloat x = (screen.size.width - width) / 2;
    // On a screen of 375 by 667 with 74 points of text, an alert with two buttons is 74 + 44 = 118
    // high and starts at (52.5, 274.5). A sheet with three actions is 74 + 132 = 206 high and
    // starts at y = 667 - 206 - 34 = 427.
    const CGFloat y = sheet ? screen.size.height - height - kHomeIndicator : (screen.size.height - height) / 2;
    card->setFrame(CGRect{x, y, width, height});
    // Flexible margins on all sides keep an alert centred when the backdrop is resized. A sheet
    // leaves out the bottom one, so its distance from the lower edge stays fixed.
    card->autoresizingMask = static_cast<UIViewAutoresizing>(
        UIViewAutoresizingFlexibleLeftMargin | UIViewAutoresizingFlexibleRightMargin |
        (sheet ? UIViewAutoresizingFlexibleTopMargin
               : UIViewAutoresizingFlexibleTopMargin | UIViewAutoresizingFlexibleBottomMargin));
    backdrop->addSubview(card);
    const CGFloat buttonWidth = sideBySide ? width / 2 : width;
    // For a pair on a card 270 wide, the first button spans 0 to 134.5 and the second 135.5 to
    // 270, a gap of one point. Stacked buttons are 43.5 high in rows of 44, which leaves half a
    // point above each.
    for (std::size_t i = 0; i < actions.size(); ++i) {
        // Hairline gaps between the buttons show the card beneath as separators.
        const CGRect frame{sideBySide ? i * buttonWidth + (i ? 0.5 : 0) : 0,
                           textHeight + (sideBySide ? 0 : i * kButtonHeight) + 0.5,
                           buttonWidth - (sideBySide ? 0.5 : 0), kButtonHeight - 0.5};
        const auto& action = *actions[i];
        // The preferred action is compared by identity, not by title, so another action with the
        // same title stays regular. Cancel is bold even when a different action is preferred.
        const bool bold = action.style() == UIAlertActionStyle::cancel || actions[i] == alert.preferredAction();
        // The captured index is the position in the alert's action list. It stays right after the
        // view is built because addAction() only appends.
        card->addSubview(makeButton(frame, action.title().value_or(""), colorFor(action, palette), bold, palette,
                                    [onTap, i] { onTap(i); }));
    }
    return backdrop;
}

std::shared_ptr<UIView> makeShareSheetView(const std::vector<std::string>& items, std::function<void()> onClose) {
    auto backdrop = makeBackdrop();
    const CGRect screen = backdrop->bounds();
    const CGFloat width = screen.size.width - 2 * kSheetMargin;
    std::string listing;
    // Joins the items with line breaks between them: "a" and "b" become "a\nb". With no items the
    // listing is empty, and addTexts() leaves the message out.
    for (const auto& item : items) listing += (listing.empty() ? "" : "\n") + item;
    const Palette& palette = lightPalette();
    auto card = makeCard(CGRect{0, 0, width, 0}, palette);
    const CGFloat textHeight = addTexts(*card, std::string("Share"), listing, palette);
    const CGFloat height = textHeight + kButtonHeight;
    card->setFrame(CGRect{kSheetMargin, screen.size.height - height - kHomeIndicator, width, height});
    // The side margins stay fixed, so the card widens with the backdrop and remains at the same
    // distance from the bottom.
    card->autoresizingMask = static_cast<UIViewAutoresizing>(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleTopMargin);
    backdrop->addSubview(card);
    card->addSubview(makeButton(CGRect{0, textHeight + 0.5, width, kButtonHeight - 0.5}, "Close", palette.action, true,
                                palette, [onClose] { onClose(); }));
    return backdrop;
}
