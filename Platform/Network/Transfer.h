#pragma once
// Internal to the HTTP client: what a task hands to the transfer engine, and what
// comes back. The engine calls every handler on its own worker thread.

#include "Platform/Network/HTTPURLResponse.h"
#include "Platform/Network/NSError.h"
#include "Platform/Network/Progress.h"
#include "Platform/Network/ResumeData.h"
#include "Platform/Network/URLRequest.h"
#include "Platform/Network/URLSessionTaskHandlers.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

using TransferOutcome = URLSessionTaskResult;
using TransferHandlers = URLSessionTaskHandlers;

// Task states, numbered as the platform numbers them.
enum class TransferState : int { running = 0, suspended = 1, canceling = 2, completed = 3 };

struct Transfer {
    enum class Kind { data, download };

    Kind kind = Kind::data;
    URLRequest request;
    std::map<std::string, std::string> additionalHeaders;
    std::string downloadDirectory;
    std::optional<ResumeData> resumeFrom;
    // Bytes a response body (a download: the whole file) may reach; 0 for no ceiling.
    std::int64_t maximumBodyBytes = 0;
    // Set when the task cannot start at all (damaged resume data); reported at resume().
    std::optional<NSError> startError;
    TransferHandlers handlers;
    std::uint64_t identifier = 0;
    std::atomic<TransferState> state{TransferState::suspended};

    void setResponse(std::shared_ptr<HTTPURLResponse> response) {
        std::lock_guard<std::mutex> lock(mutex_);
        response_ = std::move(response);
    }
    std::shared_ptr<HTTPURLResponse> response() const {
        std::lock_guard<std::mutex> lock(mutex_);
        return response_;
    }

private:
    mutable std::mutex mutex_;
    std::shared_ptr<HTTPURLResponse> response_;
};

using ResumeDataHandler = std::function<void(std::optional<Data>)>;

// One libcurl multi handle driven by one worker thread for the whole process.
class TransferEngine {
public:
    static TransferEngine& shared();

    void start(std::shared_ptr<Transfer> transfer);
    // Ends the transfer at once with a cancellation error. With a handler, a download keeps
    // its partial file and the handler receives the resume data (or none when there is none).
    void cancel(std::shared_ptr<Transfer> transfer, ResumeDataHandler resumeDataHandler);

    TransferEngine(const TransferEngine&) = delete;
    TransferEngine& operator=(const TransferEngine&) = delete;
    ~TransferEngine();

private:
    TransferEngine();
    struct Impl;
    std::unique_ptr<Impl> impl_;
};
