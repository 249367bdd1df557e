/*
 * Checks where the application's folders lie, how files are created, listed, moved and removed,
 * how a bundle finds resources by name, and what the process reports about its system. Files are
 * made under the folder named by BRELLUM_HOME, which must be set beforehand, as must
 * BRELLUM_RESOURCES for the main bundle. Failures are expected as false or as an empty optional,
 * in some calls with a text in an error string. The system version and the receipt variable are
 * shared by the whole process, so the tests that change them reset them at the end.
 */
#include "Platform/Foundation/Bundle.h"
#include "Platform/Foundation/Data.h"
#include "Platform/Foundation/FileManager.h"
#include "Platform/Foundation/ProcessInfo.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <sys/stat.h>

namespace {

// The variable has to be set: building a string from the null pointer that getenv returns
// otherwise is undefined.
std::string home() { return std::getenv("BRELLUM_HOME"); }

}  // namespace

TEST(FileManager, ApplicationFoldersLieUnderTheHome) {
    auto& files = FileManager::defaultManager();
    EXPECT_EQ(files.homeDirectory(), home());
    EXPECT_EQ(files.documentsDirectory().path(), home() + "/Documents");
    EXPECT_EQ(files.cachesDirectory().path(), home() + "/Library/Caches");
    EXPECT_EQ(files.urls(SearchPathDirectory::documentDirectory).front(), files.documentsDirectory());
    std::string tmp = files.temporaryDirectory().path();
    EXPECT_EQ(tmp, home() + "/tmp");
    struct stat info {};
    // Succeeds only if the folder exists on disk by now, so asking for the path is not enough if
    // nothing has created it.
    ASSERT_EQ(::stat(tmp.c_str(), &info), 0);
    // The mask drops the file type bits and keeps the permissions, which must give access to the
    // owner alone.
    EXPECT_EQ(info.st_mode & 0777, 0700u);
}

TEST(FileManager, CreatesListsMovesAndRemoves) {
    auto& files = FileManager::defaultManager();
    std::string root = files.documentsDirectory().path() + "/Spiral/Category";
    std::string error;
    EXPECT_FALSE(files.createDirectory(root, false, &error));  // the parent is missing
    ASSERT_TRUE(files.createDirectory(root, true, &error)) << error;
    EXPECT_TRUE(files.createDirectory(root, true));  // already there is fine with intermediates
    ASSERT_TRUE(files.createFile(root + "/b.png", {1, 2, 3}));
    // Empty contents still make a file. It is created after b.png yet listed before it below, so
    // the listing is expected in name order.
    ASSERT_TRUE(files.createFile(root + "/a.png", {}));
    bool isDirectory = false;
    EXPECT_TRUE(files.fileExists(root, &isDirectory));
    EXPECT_TRUE(isDirectory);
    EXPECT_EQ(files.contentsOfDirectory(root), (std::vector<std::string>{"a.png", "b.png"}));
    EXPECT_EQ(files.fileSize(root + "/b.png"), 3u);

    EXPECT_FALSE(files.moveItem(root + "/a.png", root + "/b.png", &error));  // never overwrites
    // Also shows that the refused move left its source in place, since a.png is moved from here.
    ASSERT_TRUE(files.moveItem(root + "/a.png", root + "/c.png", &error)) << error;
    EXPECT_FALSE(files.fileExists(root + "/a.png"));
    // Removes the parent of root, and with it the folder Category and both files inside.
    ASSERT_TRUE(files.removeItem(files.documentsDirectory().path() + "/Spiral", &error)) << error;
    EXPECT_FALSE(files.fileExists(root));
    // Removing what is already gone counts as a failure, not as success.
    EXPECT_FALSE(files.removeItem(root, &error));
    EXPECT_FALSE(files.contentsOfDirectory(root, &error).has_value());
    EXPECT_FALSE(files.fileSize(root).has_value());
}

TEST(FileManager, ReportsTheVolumeOfAPath) {
    auto attributes = FileManager::defaultManager().attributesOfFileSystem(home());
    ASSERT_TRUE(attributes.has_value());
    EXPECT_GT(attributes->systemSize, 0u);
    EXPECT_LE(attributes->systemFreeSize, attributes->systemSize);
    std::string error;
    EXPECT_FALSE(FileManager::defaultManager().attributesOfFileSystem("/nonexistent/x", &error).has_value());
    EXPECT_FALSE(error.empty());
}

TEST(Bundle, FindsResourcesByNameInSubFolders) {
    auto& files = FileManager::defaultManager();
    std::string root = home() + "/bundle";
    ASSERT_TRUE(files.createDirectory(root + "/Images/Deep", true));
    // A folder that carries an extension, to be found as a resource just like a file.
    ASSERT_TRUE(files.createDirectory(root + "/u2netp.mlmodelc", true));
    ASSERT_TRUE(files.createFile(root + "/Images/brush.png", {1}));
    ASSERT_TRUE(files.createFile(root + "/Images/Deep/brush.png", {2}));
    ASSERT_TRUE(files.createFile(root + "/RemoteConfigDefaults.plist", {3}));
    Bundle bundle(root);
    EXPECT_EQ(bundle.pathForResource("brush", "png"), root + "/Images/brush.png");  // the shallowest
    // The type may be given with its dot, which must not be doubled in the file name.
    EXPECT_EQ(bundle.pathForResource("RemoteConfigDefaults", ".plist"), root + "/RemoteConfigDefaults.plist");
    // With an empty type, the name is taken as the whole file name.
    EXPECT_EQ(bundle.pathForResource("brush.png", ""), root + "/Images/brush.png");
    // A folder in the name picks the deeper of the two brush.png files, which a search by bare
    // name passes over.
    EXPECT_EQ(bundle.pathForResource("Images/Deep/brush", "png"), root + "/Images/Deep/brush.png");
    EXPECT_TRUE(bundle.urlForResource("u2netp", "mlmodelc")->hasDirectoryPath());
    // The last case leads out of the bundle and back to Images/brush.png, a file that does exist;
    // it is refused because of the way the name climbs, not because nothing is there.
    for (const auto& [name, type] : std::vector<std::pair<std::string, std::string>>{
             {"missing", "png"}, {"brush", "jpg"}, {"", ""}, {"../bundle/Images/brush", "png"}}) {
        EXPECT_FALSE(bundle.pathForResource(name, type).has_value()) << name << "." << type;
    }
    EXPECT_TRUE(bundle.infoDictionary().empty());  // no Info.plist here
}

TEST(Bundle, MainBundleInfoAndReceipt) {
    Bundle& main = Bundle::main();
    EXPECT_EQ(main.resourcePath(), std::getenv("BRELLUM_RESOURCES"));
    EXPECT_EQ(main.bundleIdentifier(), "com.brellum.Quelmoravint");
    // Stops the test on a null pointer, because the next check dereferences the same lookup.
    ASSERT_NE(main.objectForInfoDictionaryKey("CFBundleShortVersionString"), nullptr);
    EXPECT_EQ(*main.objectForInfoDictionaryKey("CFBundleShortVersionString")->string(), "1.0");
    EXPECT_EQ(*main.objectForInfoDictionaryKey("CFBundleVersion")->string(), "1");
    EXPECT_TRUE(main.pathForResource("Info", "plist").has_value());

    unsetenv("BRELLUM_STORE_RECEIPT");
    EXPECT_FALSE(main.appStoreReceiptURL().has_value());
    // Changes the answer of the same bundle object, so the variable has to be read at each call
    // and not kept from the first.
    setenv("BRELLUM_STORE_RECEIPT", "/receipts/sandboxReceipt", 1);
    EXPECT_EQ(main.appStoreReceiptURL()->lastPathComponent(), "sandboxReceipt");
    unsetenv("BRELLUM_STORE_RECEIPT");
}

TEST(ProcessInfo, StandInVersionAndEnvironment) {
    auto& info = ProcessInfo::processInfo();
    // Kept so that the shared object can be given its version back below.
    OperatingSystemVersion version = info.operatingSystemVersion();
    EXPECT_EQ(version.majorVersion, 17);
    EXPECT_EQ(version.minorVersion, 0);
    EXPECT_EQ(info.operatingSystemVersionString(), "17.0");
    EXPECT_TRUE(info.isOperatingSystemAtLeast({15, 0, 0}));
    // Differs from 17.0.0 in the last number only, so all three parts must take part in the
    // comparison.
    EXPECT_FALSE(info.isOperatingSystemAtLeast({17, 0, 1}));
    info.setOperatingSystemVersion({14, 8, 1});
    EXPECT_FALSE(info.isOperatingSystemAtLeast({15, 0, 0}));
    // The third number is printed when it is not zero; 17.0.0 above gives just "17.0".
    EXPECT_EQ(info.operatingSystemVersionString(), "14.8.1");
    info.setOperatingSystemVersion(version);
    EXPECT_EQ(info.environment().at("BRELLUM_HOME"), home());
    EXPECT_EQ(info.environmentValue("BRELLUM_HOME"), home());
    EXPECT_GE(info.processorCount(), 1);
}
