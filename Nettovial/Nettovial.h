#pragma once
// Fire-and-forget HTTP requests by verb over the client's request manager, each with a
// success, a failure and a finish callback. finish runs first, then success or failure.

#include "Platform/Network/HTTPSessionManager.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

extern "C" {
extern const double NettovialVersionNumber;
extern const unsigned char NettovialVersionString[];
}

class Nettovial : public HTTPSessionManager {
public:
    using FinishBlock = std::function<void()>;

    // The one shared instance: 15-second timeout, no local cache, JSON and text content types.
    static std::shared_ptr<Nettovial> shareManager();

    // 0 GET, 1 POST, 2 PUT, 3 DELETE; any other code sends nothing and calls nothing.
    void requestWithMethod(std::int32_t method, const std::string& url, const nlohmann::json& params,
                           SuccessBlock success, FailureBlock failure, FinishBlock finish = nullptr);
    void requestURL(const std::string& url, const nlohmann::json& params, SuccessBlock success,
                    FailureBlock failure, FinishBlock finish = nullptr);
    void requestGETURL(const std::string& url, const nlohmann::json& params, SuccessBlock success,
                       FailureBlock failure, FinishBlock finish);
    void requestPOSTURL(const std::string& url, const nlohmann::json& params, SuccessBlock success,
                        FailureBlock failure, FinishBlock finish);
    void requestPUTURL(const std::string& url, const nlohmann::json& params, SuccessBlock success,
                       FailureBlock failure, FinishBlock finish);
    void requestDELETEURL(const std::string& url, const nlohmann::json& params, SuccessBlock success,
                          FailureBlock failure, FinishBlock finish);
};
