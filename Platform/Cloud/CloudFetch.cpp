/*
 * Turns one request into either a body or a reason text, with one session shared by the calls.
 */
#include "Platform/Cloud/CloudFetch.h"

#include "Platform/Network/URLSession.h"

void fetchDocument(const URL& address, std::function<void(std::optional<Data>, std::string error)> completion) {
    static URLSession session;
    URLSessionTaskHandlers handlers;
    handlers.completion = [completion](URLSessionTaskResult result) {
        // The session's own error comes first, then a status of 400 or more (404 gives "status
        // 404"). A result without a response still counts as success.
        if (result.error) return completion(std::nullopt, result.error->localizedDescription);
        if (result.response && result.response->statusCode() >= 400)
            return completion(std::nullopt, "status " + std::to_string(result.response->statusCode()));
        completion(std::move(result.body), std::string());
    };
    session.dataTask(URLRequest(address.absoluteString(), URLRequest::CachePolicy::reloadIgnoringLocalCacheData, 60.0),
                     std::move(handlers))
        ->resume();
}
