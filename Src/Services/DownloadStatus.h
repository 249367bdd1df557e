#pragma once
// Outcome of a download. A download reports only downloadFailed, downloadCompleted or
// cancelled; the other cases exist for consumers to compare against.

enum class DownloadStatus : int {
    alreadyDownloaded = 0,
    downloadStarted = 1,
    isDownloading = 2,
    downloadFailed = 3,
    downloadCompleted = 4,
    notDownloaded = 5,
    cancelled = 6,
    noInternet = 7,
};
