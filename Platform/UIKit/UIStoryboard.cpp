/*
 * Keeps program-wide tables of scene factories, known storyboard names and initial scene
 * identifiers, filled by registerScene. A UIStoryboard holds just its name and looks scenes up in
 * those tables when asked. Both ways of instantiating end in finish, which prepares the new
 * controller before handing it out. Scenes have to be registered before make is called for their
 * storyboard.
 */
#include "Platform/UIKit/UIStoryboard.h"

#include "Platform/UIKit/UIFactoryRegistry.h"
#include "Platform/UIKit/UIViewController.h"

namespace {
// Scenes are keyed by storyboard and identifier together.
std::string sceneKey(const std::string& name, const std::string& identifier) { return name + '\n' + identifier; }

// A function-local static is built on first use, so scenes registered during static initialisation
// in other source files find the table ready.
UIFactoryRegistry<UIStoryboard::Factory>& scenes() {
    static UIFactoryRegistry<UIStoryboard::Factory> registry;
    return registry;
}

UIFactoryRegistry<bool>& storyboards() {
    static UIFactoryRegistry<bool> registry;
    return registry;
}

UIFactoryRegistry<std::string>& initialScenes() {
    static UIFactoryRegistry<std::string> registry;
    return registry;
}
}  // namespace

void UIStoryboard::registerScene(const std::string& name, const std::string& identifier, Factory factory,
                                 bool initial) {
    if (!scenes().add(sceneKey(name, identifier), std::move(factory)))
        fatalError("Storyboard '" + name + "': scene '" + identifier + "' registered twice");
    // The result is ignored because every further scene of a storyboard repeats its name.
    storyboards().add(name, true);
    if (initial) initialScenes().add(name, identifier);
}

bool UIStoryboard::hasStoryboard(const std::string& name) { return storyboards().contains(name); }

std::shared_ptr<UIStoryboard> UIStoryboard::make(const std::string& name, const std::shared_ptr<Bundle>&) {
    if (!hasStoryboard(name)) fatalError("Could not find a storyboard named '" + name + "'");
    return std::make_shared<UIStoryboard>(name);
}

std::shared_ptr<UIViewController> UIStoryboard::instantiateViewController(const std::string& identifier) {
    auto factory = scenes().find(sceneKey(name_, identifier));
    if (!factory)
        fatalError("Storyboard '" + name_ + "' doesn't contain a view controller with identifier '" + identifier + "'");
    return finish((*factory)());
}

std::shared_ptr<UIViewController> UIStoryboard::instantiateInitialViewController() {
    auto identifier = initialScenes().find(name_);
    if (!identifier) fatalError("Storyboard '" + name_ + "' has no initial view controller");
    return instantiateViewController(*identifier);
}

std::shared_ptr<UIViewController> UIStoryboard::finish(std::shared_ptr<UIViewController> controller) {
    if (!controller) fatalError("Storyboard '" + name_ + "': a scene factory made nothing");
    // The storyboard is set first, so awakeFromNib can already rely on it. shared_from_this needs
    // this object to be owned by a shared_ptr, as make arranges.
    controller->setStoryboard(shared_from_this());
    controller->awakeFromNib();
    return controller;
}
