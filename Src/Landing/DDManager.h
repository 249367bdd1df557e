#pragma once
// The application's documents folder: locate, make a folder, test, remove. Failures are
// printed and never reported to the caller.

#include "Platform/Foundation/URL.h"

#include <string>

class DDManager {
public:
    DDManager() = delete;

    static URL getDocumentsDirectory();
    static URL getURL(const URL& base, const std::string& name);
    static URL getDocumentsURL(const std::string& name);
    static bool fileExists(const URL& url);
    // Made with intermediate folders when missing; the address in every case.
    static URL createFolder(const std::string& name);
    static void removeItem(const URL& url);
};
