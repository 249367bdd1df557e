#pragma once
// Downloads one archive at a time into a given file, unpacks it beside itself and
// reports the outcome. A running download is suspended with resume data when the
// application leaves the foreground and resumed when it comes back; the resume data
// is kept in the standard user defaults under the address followed by "_data".

#include "Platform/Foundation/Data.h"
#include "Platform/Foundation/URL.h"
#include "Src/Services/DownloadStatus.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

class URLSession;
class URLSessionDownloadTask;
struct URLSessionTaskHandlers;
struct URLSessionTaskResult;

class Downloader : public std::enable_shared_from_this<Downloader> {
public:
    using Progress = std::function<void(float)>;
    using Completion = std::function<void(DownloadStatus)>;

    // Registers for the background, terminate and foreground notifications.
    static std::shared_ptr<Downloader> make();
    virtual ~Downloader();

    void download(const URL& url, const URL& saveTo, Progress progress, Completion completion);
    // Suspends a running transfer with resume data, or resumes a suspended one.
    void resumeDownload();
    void setUUID(const std::string& uuid) { uuid_ = uuid; }
    std::optional<std::string> contentPath() const;

    const std::string& uuid() const { return uuid_; }
    bool isDownloading() const { return isDownloading_; }
    bool shouldResumeDownload() const { return shouldResumeDownload_; }
    const std::optional<URL>& urlDownloading() const { return urlDownloading_; }
    const std::optional<URL>& saveToURL() const { return saveToURL_; }
    float lastDownloadProgress() const { return lastDownloadProgress_; }
    const std::shared_ptr<URLSessionDownloadTask>& downloadTask() const { return downloadTask_; }

    // The key under which the resume data of an address is stored.
    static std::string resumeKey(const URL& url);
    // Removes the partial downloads that no stored resume data can go on from; run at start.
    static void removeUnresumableDownloads();

    Downloader();

    // A transfer that brings more fails and leaves nothing behind. The content packs' ceiling
    // by default; the model manager sets the model archive's.
    std::int64_t maximumDownloadBytes;
    // Looks at a downloaded archive before anything in it is unpacked; false fails the download
    // as an archive that cannot be unpacked would. None accepts every archive.
    std::function<bool(const std::string& archivePath)> verifyArchive;

private:
    enum class TransferKind { fresh, resumed };

    void addApplicationObservers();
    std::optional<Data> storedResumeData() const;
    void startNewTask();
    void startResumedTask(const Data& resumeData);
    void start(std::shared_ptr<URLSessionDownloadTask> task);
    URLSessionTaskHandlers makeHandlers(TransferKind kind);
    void transferFinished(TransferKind kind, const URL& address, URLSessionTaskResult result);
    // True when the archive was unpacked; the outcome has been reported either way.
    bool unpackDownloadedArchive(const std::optional<std::string>& file);
    void report(DownloadStatus status) const;

    std::string uuid_;
    bool isDownloading_ = false;
    bool shouldResumeDownload_ = false;
    std::optional<URL> urlDownloading_;
    std::optional<URL> saveToURL_;
    Progress downloadProgress_;
    Completion downloadCompletion_;
    std::atomic<float> lastDownloadProgress_{0};
    std::shared_ptr<URLSessionDownloadTask> downloadTask_;
    std::unique_ptr<URLSession> sessionManager_;
};
