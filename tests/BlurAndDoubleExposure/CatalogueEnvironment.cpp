// The editors' services read the catalogue shipped in the bundle, as the application is set up by default.

#include <gtest/gtest.h>

#include "Platform/Cloud/CloudServices.h"

namespace {

class CatalogueEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        if (!CloudServices::isConfigured())
            CloudServices::configure(*CloudOptions::fromDictionary({{CloudOptions::databaseURLKey, "Catalogue/catalogue.json"}}));
    }
};

[[maybe_unused]] auto* const environment = ::testing::AddGlobalTestEnvironment(new CatalogueEnvironment);

}  // namespace
