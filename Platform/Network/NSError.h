#pragma once
// Errors of the HTTP client: a domain, a code callers compare against, a text for
// logs, and extra values (resume data, the failing response) under string keys.

#include <any>
#include <map>
#include <string>

#include "Platform/Foundation/Data.h"

// Transport failures.
extern const char* const NSURLErrorDomain;
// A response the serializer refused: bad status, unacceptable content type, unparsable body.
extern const char* const URLResponseSerializationErrorDomain;

// Codes of NSURLErrorDomain (and of the serializer where they fit).
enum : long {
    NSURLErrorUnknown = -1,
    NSURLErrorCancelled = -999,
    NSURLErrorBadURL = -1000,
    NSURLErrorTimedOut = -1001,
    NSURLErrorUnsupportedURL = -1002,
    NSURLErrorCannotFindHost = -1003,
    NSURLErrorCannotConnectToHost = -1004,
    NSURLErrorNetworkConnectionLost = -1005,
    NSURLErrorHTTPTooManyRedirects = -1007,
    NSURLErrorBadServerResponse = -1011,
    NSURLErrorCannotDecodeRawData = -1015,
    NSURLErrorCannotDecodeContentData = -1016,
    NSURLErrorCannotParseResponse = -1017,
    NSURLErrorFileDoesNotExist = -1100,
    NSURLErrorDataLengthExceedsMaximum = -1103,
    NSURLErrorSecureConnectionFailed = -1200,
    NSURLErrorServerCertificateUntrusted = -1202,
    NSURLErrorCannotCreateFile = -3000,
    NSURLErrorCannotWriteToFile = -3003,
    NSURLErrorCannotMoveFile = -3005,
};

// userInfo key of the bytes a cancelled or broken download can resume from.
extern const char* const NSURLSessionDownloadTaskResumeData;
// userInfo keys of serializer failures: the response (std::shared_ptr<HTTPURLResponse>) and its body (Data).
extern const char* const URLResponseSerializationErrorResponseKey;
extern const char* const URLResponseSerializationErrorDataKey;

struct NSError {
    std::string domain;
    long code = 0;
    std::string localizedDescription;
    std::map<std::string, std::any> userInfo;

    NSError() = default;
    NSError(std::string domain, long code, std::string description);

    bool isCancellation() const { return domain == NSURLErrorDomain && code == NSURLErrorCancelled; }
    // The bytes stored under key, or null when the key is absent or holds something else.
    const Data* dataForKey(const std::string& key) const;
};
