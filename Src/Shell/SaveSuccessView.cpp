/*
 * Builds the confirmation card in code and registers it under a nib name, so the view can load it
 * as it would a real nib. make constructs the view and calls loadFromNib, which passes the view as
 * owner; makeCard then fills its outlets, and the card is stretched over the view's bounds.
 */
#include "Src/Shell/SaveSuccessView.h"

#include "Platform/Foundation/Log.h"
#include "Platform/UIKit/UIColor.h"
#include "Platform/UIKit/UIImageView.h"
#include "Platform/UIKit/UILabel.h"
#include "Platform/UIKit/UINib.h"
#include "Src/Shell/Outlet.h"

namespace {

// The card: a check mark above one line of text.
std::vector<std::shared_ptr<UIView>> makeCard(UIResponder* owner) {
    auto card = std::make_shared<UIView>(CGRect{{0, 0}, {146, 96}});
    card->setBackgroundColor(UIColor::make(0.11, 0.11, 0.12, 0.94));
    auto check = std::make_shared<UIImageView>(CGRect{{48, 10}, {50, 50}});
    check->setContentMode(UIViewContentMode::scaleAspectFit);
    check->setImage(UIImage::named("DoneAnimation__44"));
    auto label = std::make_shared<UILabel>(CGRect{{6, 64}, {134, 22}});
    label->setText("Saved Successfully");
    label->setTextAlignment(NSTextAlignment::center);
    label->setTextColor(UIColor::white());
    label->setFont(UIFont::systemFont(14));
    label->adjustsFontSizeToFitWidth = true;
    card->addSubview(check);
    card->addSubview(label);
    // Another kind of owner gets the card without outlets. The strong view member keeps the card,
    // and through it the weakly held picture and label.
    if (auto view = dynamic_cast<SaveSuccessView*>(owner)) {
        view->view = card;
        view->doneImageView = check;
        view->modifyLabel = label;
    }
    return {card};
}

// The comma expression turns the call into an initialiser, so registration happens during static
// initialisation.
const bool registered = (UINib::registerNib("SaveSuccessView", makeCard), true);

}  // namespace

std::shared_ptr<SaveSuccessView> SaveSuccessView::make(const CGRect& frame) {
    auto view = std::make_shared<SaveSuccessView>(frame);
    view->loadFromNib();
    return view;
}

void SaveSuccessView::loadFromNib() {
    UINib::make("SaveSuccessView")->instantiate(this);
    // instantiate is expected to have set view through makeCard; everything below dereferences it.
    if (!view) fatalError("SaveSuccessView: the nib has no top view");
    view->setFrame(bounds());
    view->autoresizingMask =
        static_cast<UIViewAutoresizing>(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
    addSubview(view);
    view->layer()->setCornerRadius(13);
    view->setClipsToBounds(true);
    // Replaces the picture makeCard put in, so the card starts from DoneAnimation__0.
    requireOutlet(doneImageView, "SaveSuccessView", "doneImageView")->setImage(UIImage::named("DoneAnimation__0"));
}
