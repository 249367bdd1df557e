/*
 * Finds the delegate class for a connecting scene by name and builds the delegate with the factory
 * registered under that name. Registration has to come before makeDelegate(), which looks the
 * resolved name up in the shared registry.
 */
#include "Platform/UIKit/UISceneConfiguration.h"

#include "Platform/Foundation/Bundle.h"
#include "Platform/Foundation/Log.h"
#include "Platform/UIKit/UISceneDelegate.h"

#include "Platform/UIKit/UIFactoryRegistry.h"

namespace {
UIFactoryRegistry<UISceneConfiguration::Factory>& registry() {
    // Built on first use, because UISCENE_DELEGATE_CLASS registers during static initialization,
    // whose order across source files is not fixed.
    static UIFactoryRegistry<UISceneConfiguration::Factory> classes;
    return classes;
}

// UIApplicationSceneManifest → UISceneConfigurations → role → [{name, delegate class}].
std::optional<std::string> manifestDelegateClass(const std::string& role, const std::optional<std::string>& name) {
    const auto* manifest = Bundle::main().objectForInfoDictionaryKey("UIApplicationSceneManifest");
    const auto* configurations = manifest ? manifest->find("UISceneConfigurations") : nullptr;
    const auto* list = configurations ? configurations->find(role) : nullptr;
    if (!list || !list->array()) return std::nullopt;
    for (const auto& entry : *list->array()) {
        const auto* entryName = entry.find("UISceneConfigurationName");
        const auto* className = entry.find("UISceneDelegateClassName");
        if (!className || !className->string()) continue;
        // Without a name the first entry that has a class string wins; with one, the entry's name
        // must match exactly.
        if (!name || (entryName && entryName->string() && *entryName->string() == *name)) return *className->string();
    }
    return std::nullopt;
}
}  // namespace

void UISceneConfiguration::registerDelegateClass(const std::string& className, Factory factory) {
    // A name can be registered just once, so a lookup never has to choose between two factories.
    if (!registry().add(className, std::move(factory))) fatalError("Scene delegate class '" + className + "' registered twice");
}

std::vector<std::string> UISceneConfiguration::registeredDelegateClasses() {
    return registry().names();
}

std::optional<std::string> UISceneConfiguration::resolvedClassName() const {
    if (delegateClass_) return delegateClass_;
    if (auto fromManifest = manifestDelegateClass(role_, name_)) return fromManifest;
    auto registered = registeredDelegateClasses();
    // The fallback needs exactly one registered class: with two, nothing says which is meant, so
    // the result is empty.
    if (registered.size() == 1) return registered.front();
    return std::nullopt;
}

std::shared_ptr<UISceneDelegate> UISceneConfiguration::makeDelegate() const {
    auto className = resolvedClassName();
    // No resolved name gives a null delegate, whereas a name without a factory is treated as a
    // fatal error.
    if (!className) return nullptr;
    auto factory = registry().find(*className);
    if (!factory) fatalError("Scene delegate class '" + *className + "' is not registered");
    return (*factory)();
}
