#pragma once
// Tasks of a session: made suspended, started with resume(), ended by their transfer or by cancel().

#include "Platform/Foundation/Data.h"
#include "Platform/Network/HTTPURLResponse.h"
#include "Platform/Network/URLRequest.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

struct Transfer;

inline constexpr float NSURLSessionTaskPriorityLow = 0.25f;
inline constexpr float NSURLSessionTaskPriorityDefault = 0.5f;
inline constexpr float NSURLSessionTaskPriorityHigh = 0.75f;

class URLSessionTask {
public:
    enum class State : int { running = 0, suspended = 1, canceling = 2, completed = 3 };

    explicit URLSessionTask(std::shared_ptr<Transfer> transfer);
    virtual ~URLSessionTask() = default;

    std::uint64_t taskIdentifier() const;
    State state() const;
    const URLRequest& originalRequest() const;
    // The final response once its headers arrived; null before or without one.
    std::shared_ptr<HTTPURLResponse> response() const;

    // Kept for callers that rank their work; every transfer runs at once.
    float priority() const { return priority_; }
    void setPriority(float priority) { priority_ = priority; }

    // Before resume(): a body (for a download, the whole file) longer than this fails the task
    // with NSURLErrorDataLengthExceedsMaximum and leaves no file. 0, the default, sets no ceiling.
    void setMaximumBodyBytes(std::int64_t bytes);

    // Starts a suspended task; does nothing otherwise.
    void resume();
    // Ends the task with an NSURLErrorCancelled error (completion still called).
    void cancel();

protected:
    std::shared_ptr<Transfer> transfer_;

private:
    std::atomic<float> priority_{NSURLSessionTaskPriorityDefault};
};

class URLSessionDataTask : public URLSessionTask {
public:
    using URLSessionTask::URLSessionTask;
};

class URLSessionDownloadTask : public URLSessionTask {
public:
    using URLSessionTask::URLSessionTask;

    // Cancels keeping the partial file. The handler gets the bytes a later task can resume
    // from, or none when the task already ended; it runs on a thread of the client.
    void cancelByProducingResumeData(std::function<void(std::optional<Data>)> handler);
};
