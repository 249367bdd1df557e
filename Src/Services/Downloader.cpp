/*
 * Takes one archive from request to unpacked files. download() starts a fresh or a resumed task,
 * whose handlers lead to transferFinished(); that stores or clears the resume data, unpacks the
 * archive and reports the outcome. The application notifications all call resumeDownload(), which
 * suspends or resumes depending on the current state. isDownloading_ admits one transfer at a
 * time. The object must be owned by a shared_ptr, because the handlers take a reference to it from
 * itself.
 */
#include "Src/Services/Downloader.h"

#include "Platform/Foundation/FileManager.h"
#include "Platform/Foundation/Log.h"
#include "Platform/Foundation/NotificationCenter.h"
#include "Platform/Foundation/UserDefaults.h"
#include "Platform/Dispatch/DispatchQueue.h"
#include "Platform/Network/URLSession.h"
#include "Src/Services/ArchiveLimits.h"
#include "Src/Services/Unzipper.h"

#include <cstdio>

namespace {

// Never destroyed: a download still running when the program ends logs from its destructor
// after the file's statics are gone.
const std::string& prefix() {
    static const auto* text = new std::string("Event: Downloader:: ");
    return *text;
}

std::string fractionText(float fraction) {
    char text[32];
    std::snprintf(text, sizeof(text), "%g", static_cast<double>(fraction));
    // "%g" drops the point of whole numbers, so 1 becomes "1.0" here, while "0.25" and "1e-05"
    // stay as they are.
    std::string result = text;
    if (result.find_first_of(".e") == std::string::npos) result += ".0";
    return result;
}

// For an address ending in "Spiral/item.zip" this gives "Spiral"; with fewer than two components
// it gives an empty text.
std::string componentBeforeLast(const URL& url) {
    const auto components = url.pathComponents();
    return components.size() >= 2 ? components[components.size() - 2] : std::string();
}

// The cancel's callback calls this from a thread of the client; the defaults accept that.
void storeResumeData(const std::string& key, const std::optional<Data>& bytes) {
    // Storing nothing removes the key, so the next download of that address starts afresh.
    Log::print("Downloader saved data " + (bytes ? std::to_string(bytes->size()) + " bytes" : std::string("nil")));
    if (bytes)
        UserDefaults::standard()->set(*bytes, key);
    else
        UserDefaults::standard()->removeObject(key);
}

}  // namespace

// The observers need a weak reference to the object, which does not exist until the shared_ptr
// owns it, so they cannot be added in the constructor. An instance made by the constructor alone
// hears no notifications.
std::shared_ptr<Downloader> Downloader::make() {
    auto downloader = std::make_shared<Downloader>();
    downloader->addApplicationObservers();
    return downloader;
}

// The ceiling is copied here; changing the shared limits later does not affect this instance.
Downloader::Downloader()
    : maximumDownloadBytes(ArchiveLimits::shared().packDownloadBytes), sessionManager_(std::make_unique<URLSession>()) {
    Log::print(prefix() + "init");
}

Downloader::~Downloader() {
    Log::print(prefix() + "deinit");
    NotificationCenter::defaultCenter().removeObserver(this);
}

std::string Downloader::resumeKey(const URL& url) { return url.absoluteString() + "_data"; }

void Downloader::removeUnresumableDownloads() {
    static const std::string suffix = "_data";
    // Collects the data values of the keys with the suffix that resumeKey() appends. The two must
    // stay the same, or partial downloads still in use would count as unresumable.
    std::vector<Data> stored;
    for (const auto& [key, value] : UserDefaults::standard()->dictionaryRepresentation())
        if (key.size() > suffix.size() && key.compare(key.size() - suffix.size(), suffix.size(), suffix) == 0 && value.data())
            stored.push_back(*value.data());
    URLSession::removeUnresumableDownloads(URLSessionConfiguration::defaultSessionConfiguration(), stored);
}

void Downloader::addApplicationObservers() {
    // The callback holds a weak reference, so being registered does not keep the downloader alive.
    std::weak_ptr<Downloader> weak = weak_from_this();
    auto callback = [weak](const Notification&) {
        if (auto self = weak.lock()) self->resumeDownload();
    };
    auto& center = NotificationCenter::defaultCenter();
    for (const auto& name : {UIApplicationDidEnterBackgroundNotification, UIApplicationWillTerminateNotification,
                             UIApplicationWillEnterForegroundNotification})
        center.addObserver(std::weak_ptr<void>(weak), callback, name);
}

void Downloader::download(const URL& url, const URL& saveTo, Progress progress, Completion completion) {
    // A call during a running transfer is dropped whole: its address and callbacks are not stored,
    // so its completion is not called.
    if (isDownloading_) {
        Log::print("Event: Downloader: Already downloading...");
        return;
    }
    Log::print("Event: Downloader: Trying downloading...");
    saveToURL_ = saveTo;
    // Must be set before storedResumeData(), which builds its key from it. Address, target and
    // callbacks stay stored afterwards, since a later resumption uses them again.
    urlDownloading_ = url;
    downloadProgress_ = std::move(progress);
    downloadCompletion_ = std::move(completion);
    if (auto resumeData = storedResumeData())
        startResumedTask(*resumeData);
    else
        startNewTask();
}

std::optional<Data> Downloader::storedResumeData() const {
    if (!urlDownloading_) return std::nullopt;
    return UserDefaults::standard()->dataForKey(resumeKey(*urlDownloading_));
}

void Downloader::startNewTask() {
    Log::print(prefix() + "New download action");
    URLRequest request(urlDownloading_->absoluteString(), URLRequest::CachePolicy::useProtocolCachePolicy, 60.0);
    // Raised before the task starts, so that a completion arriving at once lowers it for good.
    isDownloading_ = true;
    start(sessionManager_->downloadTask(request, makeHandlers(TransferKind::fresh)));
}

void Downloader::startResumedTask(const Data& resumeData) {
    Log::print(prefix() + "resume action");
    isDownloading_ = true;
    // Repeats the last known fraction, or 0 if there was none, so that the display need not wait
    // for the first report of the resumed task.
    if (downloadProgress_) downloadProgress_(lastDownloadProgress_);
    start(sessionManager_->downloadTask(resumeData, makeHandlers(TransferKind::resumed)));
}

void Downloader::start(std::shared_ptr<URLSessionDownloadTask> task) {
    downloadTask_ = std::move(task);
    // Priority and ceiling are set before resume(), which is what starts the transfer.
    downloadTask_->setPriority(NSURLSessionTaskPriorityHigh);
    downloadTask_->setMaximumBodyBytes(maximumDownloadBytes);
    downloadTask_->resume();
}

URLSessionTaskHandlers Downloader::makeHandlers(TransferKind kind) {
    // The transfer keeps the downloader alive until its completion has run; the holder is
    // emptied then, so handlers that the client keeps afterwards hold nothing.
    auto holder = std::make_shared<std::shared_ptr<Downloader>>(shared_from_this());
    std::weak_ptr<Downloader> weak = weak_from_this();
    // Copies, because a later download() may change the members while these handlers are still in
    // use.
    const URL address = *urlDownloading_;
    const std::string destination = saveToURL_->path();

    URLSessionTaskHandlers handlers;
    // Progress holds the downloader weakly; only the completion keeps it alive. The fraction is
    // stored at once, while the callback follows on the main queue in a block that holds the
    // downloader until it has run.
    handlers.downloadProgress = [weak, kind, address](const ::Progress& progress) {
        auto self = weak.lock();
        if (!self) return;
        const auto fraction = static_cast<float>(progress.fractionCompleted());
        const std::string name = kind == TransferKind::fresh
                                     ? componentBeforeLast(address) + " " + address.lastPathComponent()
                                     : address.lastPathComponent();
        Log::print(prefix() + "download " + name + " : => " + fractionText(fraction));
        self->lastDownloadProgress_ = fraction;
        DispatchQueue::main()->async([self, fraction] {
            if (self->downloadProgress_) self->downloadProgress_(fraction);
        });
    };
    handlers.destination = [destination](const std::string&, const HTTPURLResponse&) { return destination; };
    handlers.completion = [holder, kind, address](URLSessionTaskResult result) {
        // Moving the reference out keeps the downloader alive for this call only. A second
        // completion would find the holder empty and do nothing.
        std::shared_ptr<Downloader> self = std::move(*holder);
        holder->reset();
        if (self) self->transferFinished(kind, address, std::move(result));
    };
    return handlers;
}

void Downloader::transferFinished(TransferKind kind, const URL& address, URLSessionTaskResult result) {
    // Lowered before any report, so that the consumer's completion may start the next download.
    isDownloading_ = false;
    if (result.error) {
        const NSError& error = *result.error;
        const std::string errorLine =
            prefix() + "download " + address.lastPathComponent() + " : => ERROR " + error.localizedDescription;
        if (kind == TransferKind::fresh) Log::print(errorLine);
        const Data* bytes = error.dataForKey(NSURLSessionDownloadTaskResumeData);
        // An interrupted transfer may bring resume data even when it was not suspended on purpose;
        // it is kept for the next download of the same address.
        if (bytes != nullptr) {
            Log::print(prefix() + "Data " + std::to_string(bytes->size()));
            storeResumeData(resumeKey(address), *bytes);
        } else if (kind == TransferKind::resumed) {
            // Resume data that failed to resume would fail again: start afresh next time.
            storeResumeData(resumeKey(address), std::nullopt);
        }
        if (kind == TransferKind::resumed) Log::print(errorLine);
        // A transfer suspended by resumeDownload() ends here as cancelled, so that outcome may be
        // followed by another once it resumes.
        report(error.isCancellation() ? DownloadStatus::cancelled : DownloadStatus::downloadFailed);
        return;
    }
    // "download Success" only when the archive really arrived and unpacked.
    if (unpackDownloadedArchive(result.location))
        Log::print(prefix() + "download Success " + address.lastPathComponent());
    // The address of this transfer: a consumer may have started another one meanwhile.
    storeResumeData(resumeKey(address), std::nullopt);
}

bool Downloader::unpackDownloadedArchive(const std::optional<std::string>& file) {
    if (!file) {
        report(DownloadStatus::downloadFailed);
        return false;
    }
    const URL archive = URL::fileURL(*file);
    bool unpacked = false;
    // Captures locals by reference, so the unzipper has to call it before unzip() returns. Both a
    // refused archive and one that fails to unpack come through here: the failure is reported,
    // then the archive is deleted.
    auto unpackFinished = [this, &archive, &unpacked](bool succeeded) {
        unpacked = succeeded;
        if (succeeded) {
            Log::print(prefix() + "Unzipped bundle data");
            report(DownloadStatus::downloadCompleted);
            return;
        }
        report(DownloadStatus::downloadFailed);
        std::string error;
        if (!FileManager::defaultManager().removeItem(archive.path(), &error))
            Log::print(prefix() + "ErrorUnsipping " + error);
    };
    // A refused archive is never opened: its entries could be anything.
    if (verifyArchive && !verifyArchive(archive.path()))
        unpackFinished(false);
    else
        Unzipper::unzip(archive, unpackFinished);
    return unpacked;
}

void Downloader::report(DownloadStatus status) const {
    // The callback is kept after use, because a suspended transfer reports once and its resumed
    // successor reports again.
    if (downloadCompletion_) downloadCompletion_(status);
}

// Three cases: a running transfer is suspended, a suspended one with stored data is resumed, and
// otherwise nothing happens.
void Downloader::resumeDownload() {
    if (isDownloading_) {
        // A task that is already being cancelled is no longer running, so a second notification
        // does not cancel it again.
        if (!downloadTask_ || downloadTask_->state() != URLSessionTask::State::running) return;
        Log::print(prefix() + "downloadTask suspend");
        shouldResumeDownload_ = true;
        // The key is copied into the callback, which may run after the downloader is gone or has
        // taken another address.
        const std::string key = resumeKey(*urlDownloading_);
        downloadTask_->cancelByProducingResumeData([key](std::optional<Data> bytes) { storeResumeData(key, bytes); });
        return;
    }
    // Only a suspension made above is resumed; a download that simply failed is not restarted by a
    // notification.
    if (!shouldResumeDownload_) return;
    auto resumeData = storedResumeData();
    // The flag stays up when no data is stored yet, so the next notification tries again.
    if (!resumeData) return;
    Log::print(prefix() + "downloadTask resume");
    shouldResumeDownload_ = false;
    startResumedTask(*resumeData);
}

std::optional<std::string> Downloader::contentPath() const {
    if (!urlDownloading_) {
        Log::print(prefix() + "No content path found");
        return std::nullopt;
    }
    // Built from the address alone, not from the target given to download(): an address ending in
    // "packs/Neon.zip" gives "Neon.zip" in the documents folder.
    return FileManager::defaultManager().documentsDirectory().path() + "/" + urlDownloading_->lastPathComponent();
}
