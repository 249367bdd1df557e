#pragma once
// Nibs are code: a factory registered under the nib's name makes its top-level views and
// connects the owner's outlets. A missing nib is a broken invariant.

#include <functional>
#include <memory>
#include <string>
#include <vector>

class Bundle;
class UIResponder;
class UIView;

class UINib {
public:
    // The owner is the file's owner of the nib (a controller or a view), or null.
    using Factory = std::function<std::vector<std::shared_ptr<UIView>>(UIResponder* owner)>;

    static void registerNib(const std::string& name, Factory factory);
    static bool hasNib(const std::string& name);

    // Stops the program when no nib of that name is registered.
    static std::shared_ptr<UINib> make(const std::string& name, const std::shared_ptr<Bundle>& bundle = nullptr);

    const std::string& name() const { return name_; }

    // Makes the nib's top-level views anew and sends awakeFromNib to every view made.
    std::vector<std::shared_ptr<UIView>> instantiate(UIResponder* owner) const;

    explicit UINib(std::string name) : name_(std::move(name)) {}

private:
    std::string name_;
};

// The first top-level view of the nib as the class the caller expects (loadNibNamed idiom).
template <typename T>
std::shared_ptr<T> loadFirstViewFromNib(const std::string& name, UIResponder* owner);

// Registers a nib whose one top-level view is a new <Class>.
#define UINIB_VIEW(Name, Class)                                                                  \
    static const bool Class##_nib = (UINib::registerNib(Name, [](UIResponder*) {                 \
        return std::vector<std::shared_ptr<UIView>>{std::make_shared<Class>()};                  \
    }), true)

#include "Platform/Foundation/Log.h"

template <typename T>
std::shared_ptr<T> loadFirstViewFromNib(const std::string& name, UIResponder* owner) {
    auto views = UINib::make(name)->instantiate(owner);
    auto view = views.empty() ? nullptr : std::dynamic_pointer_cast<T>(views.front());
    if (!view) fatalError("Nib '" + name + "': the first view is not of the expected class");
    return view;
}
