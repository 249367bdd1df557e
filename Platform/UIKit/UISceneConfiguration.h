#pragma once
// Which delegate class drives a connecting scene. Delegate classes register a factory
// under their class name, as the scene manifest names them.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class UISceneDelegate;

inline const std::string UIWindowSceneSessionRoleApplication = "UIWindowSceneSessionRoleApplication";

class UISceneConfiguration {
public:
    using Factory = std::function<std::shared_ptr<UISceneDelegate>()>;

    UISceneConfiguration(std::optional<std::string> name, std::string sessionRole)
        : name_(std::move(name)), role_(std::move(sessionRole)) {}

    const std::optional<std::string>& name() const { return name_; }
    const std::string& role() const { return role_; }
    // The delegate's class name; unset means the one the manifest gives this configuration.
    const std::optional<std::string>& delegateClass() const { return delegateClass_; }
    void setDelegateClass(std::optional<std::string> className) { delegateClass_ = std::move(className); }

    static void registerDelegateClass(const std::string& className, Factory factory);
    static std::vector<std::string> registeredDelegateClasses();
    // Makes the delegate: the configuration's class, else the manifest's for its name, else
    // the one registered class; none when nothing names a class.
    std::shared_ptr<UISceneDelegate> makeDelegate() const;

private:
    std::optional<std::string> resolvedClassName() const;

    std::optional<std::string> name_;
    std::string role_;
    std::optional<std::string> delegateClass_;
};

#define UISCENE_DELEGATE_CLASS(Class)                                                             \
    static const bool Class##_sceneDelegateClass = (UISceneConfiguration::registerDelegateClass(  \
        #Class, [] { return std::static_pointer_cast<UISceneDelegate>(std::make_shared<Class>()); }), true)
