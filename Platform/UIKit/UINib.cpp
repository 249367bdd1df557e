/*
 * Keeps one process-wide table of view factories keyed by nib name, while a UINib object holds
 * just its name and looks the factory up again on each instantiate. Registration has to come
 * first, since make and instantiate stop the program on an unknown name.
 */
#include "Platform/UIKit/UINib.h"

#include "Platform/UIKit/UIView.h"

#include "Platform/UIKit/UIFactoryRegistry.h"

namespace {
UIFactoryRegistry<UINib::Factory>& registry() {
    // Built on first use, so registrations from static initializers in other source files work in
    // whatever order they run.
    static UIFactoryRegistry<UINib::Factory> nibs;
    return nibs;
}

void awake(const std::shared_ptr<UIView>& view) {
    for (auto& subview : view->subviews()) awake(subview);
    view->awakeFromNib();
}
}  // namespace

void UINib::registerNib(const std::string& name, Factory factory) {
    if (!registry().add(name, std::move(factory))) fatalError("Nib '" + name + "' registered twice");
}

bool UINib::hasNib(const std::string& name) {
    return registry().contains(name);
}

std::shared_ptr<UINib> UINib::make(const std::string& name, const std::shared_ptr<Bundle>&) {
    if (!hasNib(name)) fatalError("Could not load NIB in bundle with name '" + name + "'");
    return std::make_shared<UINib>(name);
}

std::vector<std::shared_ptr<UIView>> UINib::instantiate(UIResponder* owner) const {
    auto factory = registry().find(name_);
    if (!factory) fatalError("Could not load NIB in bundle with name '" + name_ + "'");
    auto views = (*factory)(owner);
    // Subviews wake before their superview, as objects of one nib do.
    for (auto& view : views) {
        // A null entry is not woken but stays in the result.
        if (view) awake(view);
    }
    return views;
}
