/*
 * Picks a property list by the installed receipt and starts the cloud services with it, ending the
 * program if the list is missing or unreadable.
 */
#include "Src/Services/AnalyticConfig.h"

#include "Platform/Cloud/CloudServices.h"
#include "Platform/Foundation/Bundle.h"
#include "Platform/Foundation/Log.h"

std::string AnalyticConfig::listName() {
    const auto receipt = Bundle::main().appStoreReceiptURL();
    // A receipt named "sandboxReceipt" marks the test environment; without a receipt the
    // production list is taken.
    const bool testEnvironment = receipt && receipt->lastPathComponent() == "sandboxReceipt";
    return testEnvironment ? testListName : productionListName;
}

void AnalyticConfig::configure() {
    const std::string name = listName();
    const auto path = Bundle::main().pathForResource(name, "plist");
    if (!path) fatalError("Missing service property list " + name + ".plist");
    const auto options = CloudOptions::contentsOfFile(*path);
    if (!options) fatalError("Unreadable service property list " + name + ".plist");
    CloudServices::configure(*options);
}
