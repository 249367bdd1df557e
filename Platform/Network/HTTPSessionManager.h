/*
 * Offers HTTP requests at two levels over one session. The verb methods take an address and JSON
 * parameters and answer through either a success or a failure block, while dataTask and
 * downloadTask take a finished URLRequest and answer through one completion that carries both
 * response and error. The two serializers are public shared pointers, so a caller can adjust or
 * replace them, and whoever else holds the same object sees the adjustments.
 */
#pragma once
// The request manager: one session, a request serializer and a JSON response serializer.
// Verb requests start at once; success or failure arrives on the main queue. Progress
// and download destinations are called on a thread of the client.

#include "Platform/Foundation/Data.h"
#include "Platform/Network/HTTPRequestSerializer.h"
#include "Platform/Network/JSONResponseSerializer.h"
#include "Platform/Network/URLSession.h"

#include <nlohmann/json_fwd.hpp>

#include <functional>
#include <memory>
#include <optional>
#include <string>

// The destructor is virtual, so a subclass can be deleted through a base pointer. The verb methods
// are not, so a subclass can hide them but not override them.
class HTTPSessionManager {
public:
    using ProgressBlock = std::function<void(const Progress&)>;
    using SuccessBlock =
        std::function<void(const std::shared_ptr<URLSessionDataTask>& task, const nlohmann::json& responseObject)>;
    // The task is null when no request could be made from the address or the parameters.
    using FailureBlock =
        std::function<void(const std::shared_ptr<URLSessionDataTask>& task, const NSError& error)>;
    using DataTaskCompletion = std::function<void(const std::shared_ptr<HTTPURLResponse>& response,
                                                  const nlohmann::json& responseObject,
                                                  const std::optional<NSError>& error)>;
    using DestinationBlock =
        std::function<std::string(const std::string& temporaryFile, const HTTPURLResponse& response)>;
    using DownloadCompletion = std::function<void(const std::shared_ptr<HTTPURLResponse>& response,
                                                  const std::optional<std::string>& filePath,
                                                  const std::optional<NSError>& error)>;

    // Explicit, so that a configuration does not silently turn into a manager where one is
    // expected.
    explicit HTTPSessionManager(
        URLSessionConfiguration configuration = URLSessionConfiguration::defaultSessionConfiguration());
    virtual ~HTTPSessionManager() = default;

    // The plain factory: default configuration and serializers.
    static std::shared_ptr<HTTPSessionManager> manager();

    // Returns a reference to the member, which ends with the manager; copy the pointer to keep the
    // session longer.
    const std::shared_ptr<URLSession>& session() const { return session_; }
    // Each manager gets its own pair of pointers, and no lock guards them: replace them before
    // other threads use the manager.
    std::shared_ptr<HTTPRequestSerializer> requestSerializer = HTTPRequestSerializer::serializer();
    std::shared_ptr<JSONResponseSerializer> responseSerializer = JSONResponseSerializer::serializer();

    // GET reports the progress of the body coming in, POST that of the body going out; PUT and
    // DELETE take no progress block.
    std::shared_ptr<URLSessionDataTask> GET(const std::string& URLString, const nlohmann::json& parameters,
                                            ProgressBlock downloadProgress, SuccessBlock success,
                                            FailureBlock failure);
    std::shared_ptr<URLSessionDataTask> POST(const std::string& URLString, const nlohmann::json& parameters,
                                             ProgressBlock uploadProgress, SuccessBlock success,
                                             FailureBlock failure);
    std::shared_ptr<URLSessionDataTask> PUT(const std::string& URLString, const nlohmann::json& parameters,
                                            SuccessBlock success, FailureBlock failure);
    std::shared_ptr<URLSessionDataTask> DELETE(const std::string& URLString, const nlohmann::json& parameters,
                                               SuccessBlock success, FailureBlock failure);

    // The task comes back suspended: call resume().
    std::shared_ptr<URLSessionDataTask> dataTask(const URLRequest& request, ProgressBlock uploadProgress,
                                                 ProgressBlock downloadProgress, DataTaskCompletion completion);
    std::shared_ptr<URLSessionDownloadTask> downloadTask(const URLRequest& request, ProgressBlock progress,
                                                         DestinationBlock destination, DownloadCompletion completion);
    // Continues an earlier download from the bytes its error carries under
    // NSURLSessionDownloadTaskResumeData. They hold the address themselves, so no request is
    // passed.
    std::shared_ptr<URLSessionDownloadTask> downloadTask(const Data& resumeData, ProgressBlock progress,
                                                         DestinationBlock destination, DownloadCompletion completion);

private:
    // Takes both progress directions, of which a public verb offers at most one.
    std::shared_ptr<URLSessionDataTask> startRequest(const std::string& method, const std::string& URLString,
                                                     const nlohmann::json& parameters, ProgressBlock uploadProgress,
                                                     ProgressBlock downloadProgress, SuccessBlock success,
                                                     FailureBlock failure);

    std::shared_ptr<URLSession> session_;
};
