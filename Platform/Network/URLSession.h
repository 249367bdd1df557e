#pragma once
// A session makes data and download tasks that share one configuration and deliver
// their results on one queue. Every session runs on the client's single transfer thread.

#include "Platform/Network/URLRequest.h"
#include "Platform/Network/URLSessionConfiguration.h"
#include "Platform/Network/URLSessionTask.h"
#include "Platform/Network/URLSessionTaskHandlers.h"

#include <memory>
#include <vector>

class DispatchQueue;

class URLSession {
public:
    // A null delegate queue delivers results on the main queue.
    explicit URLSession(URLSessionConfiguration configuration = URLSessionConfiguration::defaultSessionConfiguration(),
                        std::shared_ptr<DispatchQueue> delegateQueue = nullptr);

    const URLSessionConfiguration& configuration() const { return configuration_; }
    const std::shared_ptr<DispatchQueue>& delegateQueue() const { return delegateQueue_; }

    // Tasks start suspended: call resume().
    std::shared_ptr<URLSessionDataTask> dataTask(const URLRequest& request, URLSessionTaskHandlers handlers);
    std::shared_ptr<URLSessionDownloadTask> downloadTask(const URLRequest& request, URLSessionTaskHandlers handlers);
    // Resumes from the bytes a cancelled or broken download task produced. Bytes that are not
    // resume data make a task that fails with NSURLErrorCannotDecodeRawData once resumed.
    std::shared_ptr<URLSessionDownloadTask> downloadTask(const Data& resumeData,
                                                         URLSessionTaskHandlers handlers);

    // Removes the partial files in the configuration's download folder that none of the given
    // resume data can resume (left by a process that stopped mid-download); run at start.
    static void removeUnresumableDownloads(const URLSessionConfiguration& configuration,
                                           const std::vector<Data>& resumeData);

private:
    std::shared_ptr<Transfer> makeTransfer(const URLRequest& request, URLSessionTaskHandlers handlers);

    URLSessionConfiguration configuration_;
    std::shared_ptr<DispatchQueue> delegateQueue_;
};
