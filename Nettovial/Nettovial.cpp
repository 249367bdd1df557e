/*
 * Sends HTTP requests by verb through the inherited GET, POST, PUT and DELETE calls. Callers name
 * the verb by method or by a numeric code, and both routes end in the same four verb methods. Each
 * of these wraps the caller's success and failure callbacks so that one shared finish callback
 * runs ahead of whichever fires. shareManager builds and configures one common instance on first
 * use.
 */
#include "Nettovial/Nettovial.h"

#include "Platform/Dispatch/DispatchOnce.h"

#include <nlohmann/json.hpp>

extern "C" {
const double NettovialVersionNumber = 1.0;
const unsigned char NettovialVersionString[] = "@(#)PROGRAM:Nettovial  PROJECT:Lumo-1\n";
}

namespace {

// finish first, then the caller's own callback; both optional.
HTTPSessionManager::SuccessBlock finishingSuccess(HTTPSessionManager::SuccessBlock success,
                                                  Nettovial::FinishBlock finish) {
    // An empty std::function tests false and throws when called, so each callback is checked
    // before its call. The closure owns its copies, so they outlive the request method that made
    // them.
    return [success = std::move(success), finish](const std::shared_ptr<URLSessionDataTask>& task,
                                                  const nlohmann::json& responseObject) {
        if (finish) finish();
        if (success) success(task, responseObject);
    };
}

HTTPSessionManager::FailureBlock finishingFailure(HTTPSessionManager::FailureBlock failure,
                                                  Nettovial::FinishBlock finish) {
    return [failure = std::move(failure), finish](const std::shared_ptr<URLSessionDataTask>& task,
                                                  const NSError& error) {
        // finish gets no arguments and runs on both paths, so it cannot tell failure from success.
        if (finish) finish();
        if (failure) failure(task, error);
    };
}

}  // namespace

std::shared_ptr<Nettovial> Nettovial::shareManager() {
    static DispatchOnce once;
    static std::shared_ptr<Nettovial> shared;
    // The settings are made inside the once block, so a later call returns the same object without
    // undoing changes made to it since.
    once.perform([] {
        shared = std::make_shared<Nettovial>();
        shared->requestSerializer->timeoutInterval = 15.0;
        shared->requestSerializer->cachePolicy = URLRequest::CachePolicy::reloadIgnoringLocalCacheData;
        // This replaces the serializer's whole set instead of adding to it, so a further type must
        // be listed here.
        shared->responseSerializer->acceptableContentTypes =
            std::set<std::string>{"application/json", "text/html", "text/json", "text/plain", "text/javascript"};
    });
    return shared;
}

void Nettovial::requestWithMethod(std::int32_t method, const std::string& url, const nlohmann::json& params,
                                  SuccessBlock success, FailureBlock failure, FinishBlock finish) {
    // Compared as unsigned: negative codes are out of range like 4 and above.
    switch (static_cast<std::uint32_t>(method)) {
        // Just one case runs, so the callbacks can be moved in each. A method of -1 becomes
        // 4294967295 and lands in default, where finish is dropped along with the others.
        case 0: requestGETURL(url, params, std::move(success), std::move(failure), std::move(finish)); break;
        case 1: requestPOSTURL(url, params, std::move(success), std::move(failure), std::move(finish)); break;
        case 2: requestPUTURL(url, params, std::move(success), std::move(failure), std::move(finish)); break;
        case 3: requestDELETEURL(url, params, std::move(success), std::move(failure), std::move(finish)); break;
        default: break;
    }
}

void Nettovial::requestURL(const std::string& url, const nlohmann::json& params, SuccessBlock success,
                           FailureBlock failure, FinishBlock finish) {
    // Takes the GET route, code 0 of the switch.
    requestWithMethod(0, url, params, std::move(success), std::move(failure), std::move(finish));
}

void Nettovial::requestGETURL(const std::string& url, const nlohmann::json& params, SuccessBlock success,
                              FailureBlock failure, FinishBlock finish) {
    // finish is copied into both wrappers because either outcome must be able to run it. Moving it
    // into one could leave the other empty, and C++ does not fix which argument is evaluated
    // first.
    GET(url, params, nullptr, finishingSuccess(std::move(success), finish), finishingFailure(std::move(failure), finish));
}

void Nettovial::requestPOSTURL(const std::string& url, const nlohmann::json& params, SuccessBlock success,
                               FailureBlock failure, FinishBlock finish) {
    POST(url, params, nullptr, finishingSuccess(std::move(success), finish), finishingFailure(std::move(failure), finish));
}

void Nettovial::requestPUTURL(const std::string& url, const nlohmann::json& params, SuccessBlock success,
                              FailureBlock failure, FinishBlock finish) {
    // PUT and DELETE take no argument between params and the callbacks, unlike GET and POST, which
    // are passed a null there.
    PUT(url, params, finishingSuccess(std::move(success), finish), finishingFailure(std::move(failure), finish));
}

void Nettovial::requestDELETEURL(const std::string& url, const nlohmann::json& params, SuccessBlock success,
                                 FailureBlock failure, FinishBlock finish) {
    DELETE(url, params, finishingSuccess(std::move(success), finish), finishingFailure(std::move(failure), finish));
}
