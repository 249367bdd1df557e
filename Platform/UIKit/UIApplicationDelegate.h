#pragma once
// What the application tells its delegate: launch, scene configuration and state changes.

#include "Platform/UIKit/UIResponder.h"

#include <any>
#include <map>
#include <memory>
#include <string>
#include <vector>

class UIApplication;
class UISceneConfiguration;
class UISceneSession;
struct UISceneConnectionOptions;

using UIApplicationLaunchOptions = std::map<std::string, std::any>;

class UIApplicationDelegate : public UIResponder {
public:
    // didFinishLaunchingWithOptions
    virtual bool application(UIApplication& /*application*/, const UIApplicationLaunchOptions& /*options*/) {
        return true;
    }
    // configurationForConnectingSceneSession; null: the manifest's first configuration for the role.
    virtual std::shared_ptr<UISceneConfiguration> application(UIApplication& /*application*/,
                                                              const std::shared_ptr<UISceneSession>& /*session*/,
                                                              const UISceneConnectionOptions& /*options*/) {
        return nullptr;
    }
    // didDiscardSceneSessions
    virtual void application(UIApplication& /*application*/,
                             const std::vector<std::shared_ptr<UISceneSession>>& /*sessions*/) {}

    virtual void applicationDidBecomeActive(UIApplication& /*application*/) {}
    virtual void applicationWillResignActive(UIApplication& /*application*/) {}
    virtual void applicationDidEnterBackground(UIApplication& /*application*/) {}
    virtual void applicationWillEnterForeground(UIApplication& /*application*/) {}
    virtual void applicationWillTerminate(UIApplication& /*application*/) {}
};
