#pragma once
// Owns the advanced removal mode's network for the whole process: downloads the model
// archive (address from the realtime database), checks its digest, unpacks and loads it,
// and fills a marked area at 512 × 512 before blending the result back at full size.

#include "Platform/Foundation/URL.h"
#include "Platform/UIKit/UIImage.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <set>
#include <string>

class Downloader;
class InpaintingBlendDrawer;
class PytorchModelCommunicator;
enum class DownloadStatus : int;

class InpaintingModelManagerDelegate {
public:
    virtual ~InpaintingModelManagerDelegate() = default;
    virtual void downloadProgressDidChange(int percent) = 0;
    virtual void modelDownloadDidFail() = 0;
    virtual void modelDownloadDidStart() = 0;
    virtual void modelDownloadDidSucceed() = 0;
    virtual void noInternetConnection() = 0;
    virtual void notEnoughStorage() = 0;
    virtual void inpaintingDidStart() = 0;
    virtual void inpaintingDidFinish() = 0;
};

class InpaintingModelManager : public std::enable_shared_from_this<InpaintingModelManager> {
public:
    static constexpr std::int64_t kRequiredFreeMB = 400;
    static constexpr double kNetworkSide = 512;

    static const std::shared_ptr<InpaintingModelManager>& shared();
    // The application uses shared(); tests make their own.
    static std::shared_ptr<InpaintingModelManager> make();
    ~InpaintingModelManager();

    std::weak_ptr<InpaintingModelManagerDelegate> delegate;
    const std::string modelName = "brellumMLDependencies.zip";

    // "brellumMLDependencies.zip" in the documents folder, and the model file it unpacks to.
    URL archiveURL() const;
    std::string modelFilePath() const;

    bool isModelFileAvailable() const;
    // Synchronous; no completion when there is neither a loaded network nor an archive.
    void loadModel(const std::function<void(bool)>& completion);
    bool isModelDownloading() const { return isDownloading_; }
    void downloadModel();
    // Completion on the worker thread with the blended picture, or nullptr when no picture
    // could be made (also without a loaded network, so that a waiting screen can close).
    void inpaint(const UIImageRef& image, const UIImageRef& mask, std::function<void(UIImageRef)> completion);

    bool isModelLoaded() const { return pytorchModelComm_ != nullptr; }

    // Settings and seams. The archive digest defaults to the one of the archive the
    // catalogue ships ($BRELLUM_INPAINTING_MODEL_SHA256, else "InpaintingModelSHA256" in the
    // bundle's "InpaintingModelSettings.plist"); only these address schemes are fetched.
    std::string expectedArchiveDigest;
    std::set<std::string> allowedSchemes{"https", "file"};
    // A model download that brings more fails ("MaximumModelDownloadBytes" of the archive settings).
    std::int64_t maximumArchiveBytes;
    // Free space of the home folder's volume in whole MiB (the shell's measure).
    std::function<std::int64_t()> freeDiskSpaceInMB;

private:
    InpaintingModelManager();
    void notify(const std::function<void(InpaintingModelManagerDelegate&)>& event) const;
    void startDownload(const URL& address);
    void downloadFinished(DownloadStatus status);
    void endAttempt();
    bool archiveMatchesDigest(const std::string& path) const;
    void discardModelFiles() const;
    URL quarantineArchiveURL() const;

    std::shared_ptr<PytorchModelCommunicator> pytorchModelComm_;
    std::shared_ptr<InpaintingBlendDrawer> inpaintBlendDrawer_;
    std::shared_ptr<Downloader> downloader_;
    bool isDownloading_ = false;
};
