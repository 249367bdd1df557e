/*
 * Turns calls into session tasks and carries their results back to the caller's blocks. GET, POST,
 * PUT and DELETE meet in startRequest, which serializes the parameters, gets a task from dataTask
 * and resumes it. dataTask wraps the completion so that the body passes through the response
 * serializer first. The downloadTask methods skip that step and hand on the file's location.
 * Errors travel through the same completion as results, with a transport error taking precedence
 * over a parsing error.
 */
#include "Platform/Network/HTTPSessionManager.h"

#include "Platform/Dispatch/DispatchQueue.h"

#include <nlohmann/json.hpp>

HTTPSessionManager::HTTPSessionManager(URLSessionConfiguration configuration)
    : session_(std::make_shared<URLSession>(std::move(configuration))) {}

std::shared_ptr<HTTPSessionManager> HTTPSessionManager::manager() { return std::make_shared<HTTPSessionManager>(); }

std::shared_ptr<URLSessionDataTask> HTTPSessionManager::GET(const std::string& URLString,
                                                            const nlohmann::json& parameters,
                                                            ProgressBlock downloadProgress, SuccessBlock success,
                                                            FailureBlock failure) {
    // The two progress arguments share one type, so only their position tells them apart: upload
    // first, then download. GET fills the second, POST the first.
    return startRequest("GET", URLString, parameters, nullptr, std::move(downloadProgress), std::move(success),
                        std::move(failure));
}

std::shared_ptr<URLSessionDataTask> HTTPSessionManager::POST(const std::string& URLString,
                                                             const nlohmann::json& parameters,
                                                             ProgressBlock uploadProgress, SuccessBlock success,
                                                             FailureBlock failure) {
    return startRequest("POST", URLString, parameters, std::move(uploadProgress), nullptr, std::move(success),
                        std::move(failure));
}

std::shared_ptr<URLSessionDataTask> HTTPSessionManager::PUT(const std::string& URLString,
                                                            const nlohmann::json& parameters, SuccessBlock success,
                                                            FailureBlock failure) {
    return startRequest("PUT", URLString, parameters, nullptr, nullptr, std::move(success), std::move(failure));
}

std::shared_ptr<URLSessionDataTask> HTTPSessionManager::DELETE(const std::string& URLString,
                                                               const nlohmann::json& parameters, SuccessBlock success,
                                                               FailureBlock failure) {
    return startRequest("DELETE", URLString, parameters, nullptr, nullptr, std::move(success), std::move(failure));
}

// Returns the task already resumed, or null when the request could not be built. In the null case
// failure is still called later, with a null task, so a caller's block must not count on having
// one. Either block may be empty; the result is then dropped.
std::shared_ptr<URLSessionDataTask> HTTPSessionManager::startRequest(const std::string& method,
                                                                     const std::string& URLString,
                                                                     const nlohmann::json& parameters,
                                                                     ProgressBlock uploadProgress,
                                                                     ProgressBlock downloadProgress,
                                                                     SuccessBlock success, FailureBlock failure) {
    NSError error;
    // Parameters are serialized here, on the calling thread, so changing them after the call has
    // no effect on the request.
    auto request = requestSerializer->requestWithMethod(method, URLString, parameters, &error);
    if (!request) {
        // Reported like every other failure: later, on the main queue.
        DispatchQueue::main()->async([failure = std::move(failure), error] {
            // The error is captured by value because the local it came from is gone by the time
            // this block runs.
            if (failure) failure(nullptr, error);
        });
        return nullptr;
    }
    // The completion needs the task it belongs to; the holder is released with the completion.
    auto holder = std::make_shared<std::shared_ptr<URLSessionDataTask>>();
    auto task = dataTask(*request, std::move(uploadProgress), std::move(downloadProgress),
                         [holder, success = std::move(success), failure = std::move(failure)](
                             const std::shared_ptr<HTTPURLResponse>&, const nlohmann::json& object,
                             const std::optional<NSError>& error) {
                             // Moving the pointer out empties the holder, which breaks the cycle
                             // that would arise if the task keeps its handlers: task, completion,
                             // holder, task. The local keeps the task alive while the blocks run.
                             const auto task = std::move(*holder);
                             if (error) {
                                 if (failure) failure(task, *error);
                             } else if (success) {
                                 success(task, object);
                             }
                         });
    *holder = task;
    // Resumed only once the holder is filled. A completion that ran before that would give the
    // blocks a null task.
    task->resume();
    return task;
}

// Creates a task without calling resume() on it. The caller's completion receives a parsed object
// in place of the raw body; after a transport error or a missing response that object is still
// null JSON.
std::shared_ptr<URLSessionDataTask> HTTPSessionManager::dataTask(const URLRequest& request,
                                                                 ProgressBlock uploadProgress,
                                                                 ProgressBlock downloadProgress,
                                                                 DataTaskCompletion completion) {
    URLSessionTaskHandlers handlers;
    handlers.uploadProgress = std::move(uploadProgress);
    handlers.downloadProgress = std::move(downloadProgress);
    // The serializer is captured as it is now, so assigning another to responseSerializer later
    // does not change how this task's answer is parsed. The block does not capture the manager
    // itself.
    handlers.completion = [serializer = responseSerializer,
                           completion = std::move(completion)](URLSessionTaskResult result) {
        nlohmann::json object;
        // Taken first, since it decides whether the body is looked at. A cancelled or broken
        // transfer therefore keeps its own error and is not reported as a parsing failure.
        std::optional<NSError> error = std::move(result.error);
        if (!error) {
            NSError failure;
            // This test must precede the serializer call, which dereferences the response.
            if (!result.response) {
                error = NSError(NSURLErrorDomain, NSURLErrorBadServerResponse, "no response");
            } else if (!serializer->responseObject(*result.response, result.body, object, &failure)) {
                error = std::move(failure);
            }
        }
        // The response is passed along with an error too, so a caller can still read it when
        // parsing failed. It may be null.
        if (completion) completion(result.response, object, error);
    };
    return session_->dataTask(request, std::move(handlers));
}

namespace {

// Shared by both downloadTask overloads, so fresh and resumed downloads report alike. No
// serializer runs here and the response's status is not examined: a caller who cares about it must
// check the response in the completion.
URLSessionTaskHandlers downloadHandlers(HTTPSessionManager::ProgressBlock progress,
                                        HTTPSessionManager::DestinationBlock destination,
                                        HTTPSessionManager::DownloadCompletion completion) {
    URLSessionTaskHandlers handlers;
    handlers.downloadProgress = std::move(progress);
    handlers.destination = std::move(destination);
    handlers.completion = [completion = std::move(completion)](URLSessionTaskResult result) {
        if (completion) completion(result.response, result.location, result.error);
    };
    return handlers;
}

}  // namespace

// Unlike startRequest, this does not call resume() on the task it returns.
std::shared_ptr<URLSessionDownloadTask> HTTPSessionManager::downloadTask(const URLRequest& request,
                                                                         ProgressBlock progress,
                                                                         DestinationBlock destination,
                                                                         DownloadCompletion completion) {
    return session_->downloadTask(request,
                                  downloadHandlers(std::move(progress), std::move(destination), std::move(completion)));
}

// Continues from resumeData instead of a request. The data goes to the session unexamined, so
// nothing is reported from here if it cannot be used.
std::shared_ptr<URLSessionDownloadTask> HTTPSessionManager::downloadTask(const Data& resumeData,
                                                                         ProgressBlock progress,
                                                                         DestinationBlock destination,
                                                                         DownloadCompletion completion) {
    return session_->downloadTask(resumeData,
                                  downloadHandlers(std::move(progress), std::move(destination), std::move(completion)));
}
