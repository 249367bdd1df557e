#pragma once
// Storyboards are code: each screen registers a factory under its storyboard's name and its
// identifier, and instantiating looks the factory up. A missing one is a broken invariant.

#include "Platform/Foundation/Log.h"

#include <functional>
#include <memory>
#include <string>

class Bundle;
class UIViewController;

class UIStoryboard : public std::enable_shared_from_this<UIStoryboard> {
public:
    using Factory = std::function<std::shared_ptr<UIViewController>()>;

    // Registers the scene <identifier> of storyboard <name>; the first scene registered
    // with initial = true is what instantiateInitialViewController makes.
    static void registerScene(const std::string& name, const std::string& identifier, Factory factory,
                              bool initial = false);
    static bool hasStoryboard(const std::string& name);

    // Stops the program when no scene of that storyboard is registered.
    static std::shared_ptr<UIStoryboard> make(const std::string& name, const std::shared_ptr<Bundle>& bundle = nullptr);

    const std::string& name() const { return name_; }

    std::shared_ptr<UIViewController> instantiateViewController(const std::string& identifier);
    std::shared_ptr<UIViewController> instantiateInitialViewController();

    // The scene as the screen class the caller expects; another class is a broken invariant.
    template <typename T>
    std::shared_ptr<T> instantiateViewController(const std::string& identifier) {
        auto controller = std::dynamic_pointer_cast<T>(instantiateViewController(identifier));
        if (!controller) fatalError("Storyboard '" + name_ + "': scene '" + identifier + "' is not of the expected class");
        return controller;
    }

    explicit UIStoryboard(std::string name) : name_(std::move(name)) {}

private:
    std::shared_ptr<UIViewController> finish(std::shared_ptr<UIViewController> controller);

    std::string name_;
};

// Registers a screen class as a storyboard scene when the program loads.
#define UISTORYBOARD_SCENE(Storyboard, Identifier, Class)                                                \
    static const bool Class##_storyboardScene = (UIStoryboard::registerScene(                          \
        Storyboard, Identifier, [] { return std::static_pointer_cast<UIViewController>(std::make_shared<Class>()); }), \
        true)
