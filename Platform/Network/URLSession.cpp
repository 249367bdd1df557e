/*
 * Turns requests or resume data into suspended tasks, each wrapping its own Transfer. Both kinds
 * of task pass through makeTransfer, which copies in the request and the session's settings,
 * numbers the transfer and redirects its completion to the delegate queue. The download variants
 * then mark the kind and, when resuming, attach the decoded state or a start error. Clearing
 * leftover partial files is separate and needs no session.
 */
#include "Platform/Network/URLSession.h"

#include <filesystem>
#include <set>

#include "Platform/Dispatch/DispatchQueue.h"
#include "Platform/Network/Transfer.h"

namespace {
// Shared by all sessions, so two tasks of different sessions never get the same identifier.
std::atomic<std::uint64_t> nextTaskIdentifier{1};
}

URLSession::URLSession(URLSessionConfiguration configuration, std::shared_ptr<DispatchQueue> delegateQueue)
    : configuration_(std::move(configuration)),
      delegateQueue_(delegateQueue ? std::move(delegateQueue) : DispatchQueue::main()) {}

std::shared_ptr<Transfer> URLSession::makeTransfer(const URLRequest& request, URLSessionTaskHandlers handlers) {
    auto transfer = std::make_shared<Transfer>();
    transfer->request = request;
    transfer->additionalHeaders = configuration_.HTTPAdditionalHeaders;
    transfer->downloadDirectory = configuration_.downloadDirectory;
    transfer->identifier = nextTaskIdentifier++;
    if (auto completion = std::move(handlers.completion)) {
        // The wrapper holds its own reference to the queue, not to the session, so a completion
        // can still be delivered after the session is gone. Without a completion the handler stays
        // empty.
        handlers.completion = [queue = delegateQueue_, completion = std::move(completion)](URLSessionTaskResult result) {
            queue->async([completion, result = std::move(result)]() mutable { completion(std::move(result)); });
        };
    }
    transfer->handlers = std::move(handlers);
    return transfer;
}

std::shared_ptr<URLSessionDataTask> URLSession::dataTask(const URLRequest& request, URLSessionTaskHandlers handlers) {
    handlers.destination = nullptr;
    return std::make_shared<URLSessionDataTask>(makeTransfer(request, std::move(handlers)));
}

std::shared_ptr<URLSessionDownloadTask> URLSession::downloadTask(const URLRequest& request,
                                                                 URLSessionTaskHandlers handlers) {
    auto transfer = makeTransfer(request, std::move(handlers));
    transfer->kind = Transfer::Kind::download;
    return std::make_shared<URLSessionDownloadTask>(std::move(transfer));
}

std::shared_ptr<URLSessionDownloadTask> URLSession::downloadTask(const Data& resumeData,
                                                                 URLSessionTaskHandlers handlers) {
    auto resume = ResumeData::decode(resumeData);
    // Only the address and timeout come from the resume data; the method is the default GET, and
    // header fields come from the session's configuration.
    URLRequest request(resume ? resume->url : std::string(), URLRequest::CachePolicy::useProtocolCachePolicy,
                       resume ? resume->timeoutInterval : 60.0);
    auto transfer = makeTransfer(request, std::move(handlers));
    transfer->kind = Transfer::Kind::download;
    transfer->resumeFrom = resume;
    if (!resume) transfer->startError = NSError(NSURLErrorDomain, NSURLErrorCannotDecodeRawData, "the resume data is damaged");
    return std::make_shared<URLSessionDownloadTask>(std::move(transfer));
}

void URLSession::removeUnresumableDownloads(const URLSessionConfiguration& configuration,
                                            const std::vector<Data>& resumeData) {
    namespace fs = std::filesystem;
    // Paths are compared in normalized form, so "d/./a.part" and "d/a.part" count as the same
    // file.
    std::set<fs::path> kept;
    for (const Data& bytes : resumeData)
        if (auto resume = ResumeData::decode(bytes)) kept.insert(fs::path(resume->partialFile).lexically_normal());
    std::error_code error;
    // Orphans are collected first because deleting entries during the walk could affect what the
    // iterator visits.
    std::vector<fs::path> orphans;
    // A missing or unreadable folder sets the error and ends the loop instead of throwing.
    for (fs::directory_iterator it(configuration.downloadDirectory, error), end; !error && it != end; it.increment(error))
        if (it->path().extension() == ".part" && !kept.count(it->path().lexically_normal())) orphans.push_back(it->path());
    for (const fs::path& orphan : orphans) fs::remove(orphan, error);
}
