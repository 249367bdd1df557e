/*
 * Creates a cell's spinner hidden and switches it on and off, pairing visibility with the
 * animation so that a hidden spinner doesn't keep turning. Showing and hiding accept null, but
 * layout needs a spinner.
 */
#include "Src/Shell/ContentCellLoader.h"

#include "Platform/UIKit/UIColor.h"

std::shared_ptr<UIActivityIndicatorView> makeCellLoader(UIView& cell) {
    auto loader = std::make_shared<UIActivityIndicatorView>(UIActivityIndicatorViewStyle::large);
    loader->color = UIColor::white(1, 0.5);
    loader->autoresizingMask =
        static_cast<UIViewAutoresizing>(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
    cell.addSubview(loader);
    hideCellLoader(loader.get());
    return loader;
}

void layoutCellLoader(UIActivityIndicatorView& loader, const UIView& picture, const UIView& cell) {
    loader.setFrame(picture.bounds());
    const CGRect bounds = cell.bounds();
    // The picture's bounds don't give its position within the cell, so the centre is set
    // separately: (32, 32) in a 64-point cell.
    loader.setCenter({bounds.size.width / 2, bounds.size.height / 2});
    loader.setTransform(CGAffineTransform::scale(0.6, 0.6));
}

void showCellLoader(UIActivityIndicatorView* loader) {
    if (!loader) return;
    loader->setHidden(false);
    loader->startAnimating();
}

void hideCellLoader(UIActivityIndicatorView* loader) {
    if (!loader) return;
    loader->stopAnimating();
    loader->setHidden(true);
}
