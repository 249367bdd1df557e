/*
 * Sets just the download folder's path, without creating the folder here, and leaves the
 * additional headers empty.
 */
#include "Platform/Network/URLSessionConfiguration.h"

#include "Platform/Foundation/FileManager.h"

URLSessionConfiguration URLSessionConfiguration::defaultSessionConfiguration() {
    URLSessionConfiguration configuration;
    configuration.downloadDirectory = FileManager::defaultManager().temporaryDirectory().path() + "/Downloads";
    return configuration;
}
