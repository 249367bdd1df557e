#pragma once
// What a task reports: progress and the destination on a thread of the client,
// the result on the session's delegate queue (the main queue unless set otherwise).

#include "Platform/Foundation/Data.h"
#include "Platform/Network/HTTPURLResponse.h"
#include "Platform/Network/NSError.h"
#include "Platform/Network/Progress.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>

struct URLSessionTaskResult {
    std::shared_ptr<HTTPURLResponse> response;  // null when no response arrived
    Data body;                                  // data tasks
    std::optional<std::string> location;        // download tasks: the finished file
    std::optional<NSError> error;
};

struct URLSessionTaskHandlers {
    std::function<void(const Progress&)> uploadProgress;
    std::function<void(const Progress&)> downloadProgress;
    // Download tasks: the path the finished file moves to (replacing a file there);
    // empty leaves it at the temporary path, which then belongs to the caller.
    std::function<std::string(const std::string& temporaryFile, const HTTPURLResponse&)> destination;
    std::function<void(URLSessionTaskResult)> completion;
};
