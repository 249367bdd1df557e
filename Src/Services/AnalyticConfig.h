#pragma once
// Configures the cloud services once at launch from the bundle's service property list:
// the test list in the store's test environment, the production list otherwise.

#include <string>

class AnalyticConfig {
public:
    static constexpr const char* testListName = "CloudServices-Info";
    static constexpr const char* productionListName = "CloudServices-Info-Prod";

    static void configure();
    // The list's resource name for the installed receipt.
    static std::string listName();
};
