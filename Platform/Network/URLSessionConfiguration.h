#pragma once
// Settings shared by every task of a session.

#include <map>
#include <string>

struct URLSessionConfiguration {
    // Headers sent with every request unless the request sets the same field.
    std::map<std::string, std::string> HTTPAdditionalHeaders;
    // Where download tasks keep their partial files (private to the user).
    std::string downloadDirectory;

    // Downloads go under the application home's temporary folder.
    static URLSessionConfiguration defaultSessionConfiguration();
};
