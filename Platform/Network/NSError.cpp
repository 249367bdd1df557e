/*
 * Defines the error type's constructor and lookup and the strings used as domains and keys, which
 * are compared by content and not by address.
 */
#include "Platform/Network/NSError.h"

const char* const NSURLErrorDomain = "NSURLErrorDomain";
const char* const URLResponseSerializationErrorDomain = "URLResponseSerializationErrorDomain";
const char* const NSURLSessionDownloadTaskResumeData = "NSURLSessionDownloadTaskResumeData";
const char* const URLResponseSerializationErrorResponseKey = "URLResponseSerializationErrorResponse";
const char* const URLResponseSerializationErrorDataKey = "URLResponseSerializationErrorData";

NSError::NSError(std::string domain, long code, std::string description)
    : domain(std::move(domain)), code(code), localizedDescription(std::move(description)) {}

const Data* NSError::dataForKey(const std::string& key) const {
    auto found = userInfo.find(key);
    if (found == userInfo.end()) return nullptr;
    // The pointer form of any_cast gives null for another type instead of throwing. The result
    // points into userInfo.
    return std::any_cast<Data>(&found->second);
}
