/*
 * Runs transfers on one worker thread through a libcurl multi handle. Other threads queue
 * commands; the worker runs them, drives curl, collects finished transfers and expires idle ones.
 * begin builds an Active around a Transfer, curl's callbacks fill it, and complete or cancel takes
 * it out of the map, settles the download file and passes the outcome to the completion. A
 * download writes to a partial file that resume data can name, so a later transfer can continue it
 * with a range request; an answer that does not fit the kept bytes starts it again from zero.
 */
#include "Platform/Foundation/DurableFile.h"
#include "Platform/Network/ContentRange.h"
#include "Platform/Network/Transfer.h"

#include <curl/curl.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <deque>
#include <filesystem>
#include <map>
#include <system_error>
#include <thread>

#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

bool isSuccessStatus(int status) { return status >= 200 && status < 300; }

NSError makeError(long code, std::string description) {
    return NSError(NSURLErrorDomain, code, std::move(description));
}

NSError cancellationError() { return makeError(NSURLErrorCancelled, "cancelled"); }

// Prefers the text curl left in the transfer's error buffer and falls back to curl's general text
// for the code. Timeouts use the same fixed wording as the idle check.
NSError errorForCurlCode(CURLcode code, const char* detail) {
    const std::string text = (detail && *detail) ? detail : curl_easy_strerror(code);
    switch (code) {
        case CURLE_OPERATION_TIMEDOUT: return makeError(NSURLErrorTimedOut, "The request timed out.");
        case CURLE_COULDNT_RESOLVE_HOST: return makeError(NSURLErrorCannotFindHost, text);
        case CURLE_COULDNT_CONNECT: return makeError(NSURLErrorCannotConnectToHost, text);
        case CURLE_URL_MALFORMAT: return makeError(NSURLErrorBadURL, text);
        case CURLE_UNSUPPORTED_PROTOCOL: return makeError(NSURLErrorUnsupportedURL, text);
        case CURLE_TOO_MANY_REDIRECTS: return makeError(NSURLErrorHTTPTooManyRedirects, text);
        case CURLE_FILE_COULDNT_READ_FILE: return makeError(NSURLErrorFileDoesNotExist, text);
        case CURLE_WRITE_ERROR: return makeError(NSURLErrorCannotWriteToFile, text);
        case CURLE_PEER_FAILED_VERIFICATION: return makeError(NSURLErrorServerCertificateUntrusted, text);
        case CURLE_SSL_CONNECT_ERROR:
        case CURLE_SSL_CERTPROBLEM:
        case CURLE_SSL_CIPHER:
        case CURLE_SSL_CACERT_BADFILE: return makeError(NSURLErrorSecureConnectionFailed, text);
        case CURLE_PARTIAL_FILE:
        case CURLE_RECV_ERROR:
        case CURLE_SEND_ERROR:
        case CURLE_GOT_NOTHING:
        case CURLE_HTTP2_STREAM: return makeError(NSURLErrorNetworkConnectionLost, text);
        default: return makeError(NSURLErrorUnknown, text);
    }
}

// The file scheme has no status line: a file that could be read counts as 200.
bool isFileURL(const std::string& url) { return url.rfind("file:", 0) == 0; }

NSError tooLargeError() { return makeError(NSURLErrorDataLengthExceedsMaximum, "the download is larger than allowed"); }

// A weak tag ("W/...") may stay the same while the bytes change: no ground for joining parts.
bool isStrongValidator(const std::string& etag) { return !etag.empty() && etag.rfind("W/", 0) != 0; }

// A partial file is reused only from our own download folder: resume data is stored
// outside the process and must not steer writes to other files.
bool isUsablePartialFile(const std::string& path, const std::string& downloadDirectory) {
    std::error_code error;
    const fs::path file(path);
    // symlink_status does not follow links, so a link is refused even when it leads to a regular
    // file. A missing file fails here as well.
    if (!file.is_absolute() || !fs::is_regular_file(fs::symlink_status(file, error))) return false;
    // Both folders are made canonical before they are compared, so "/a/b/../b" equals "/a/b". Only
    // files directly in the folder pass, not those in its subfolders.
    const fs::path parent = fs::weakly_canonical(file.parent_path(), error);
    return !error && parent == fs::weakly_canonical(downloadDirectory, error) && !error;
}

// Moves a finished download; replaces an existing file at the destination in one step,
// so the destination holds the old file or the whole new one.
bool moveFile(const std::string& from, const std::string& to) {
    std::error_code error;
    fs::rename(from, to, error);
    if (!error) {
        // The new name is an entry of the destination folder, so the folder is flushed here;
        // closeFile has already dealt with the content.
        DurableFile::flushFolder(fs::path(to).parent_path().string());
        return true;
    }
    // Across file systems rename fails: a whole copy, then drop the temporary file.
    if (!DurableFile::copy(from, to)) return false;
    // A failed delete is ignored, because the destination already holds the whole copy.
    fs::remove(from, error);
    return true;
}

// The worker's state for one attempt at a transfer; a restart makes a new Active for the same
// Transfer. Curl holds raw pointers to it, for the error buffer and the callbacks, so it lives
// behind a unique_ptr and must keep its address until its handle is cleaned up.
struct Active {
    std::shared_ptr<Transfer> transfer;
    CURL* easy = nullptr;
    curl_slist* headerList = nullptr;
    char errorBuffer[CURL_ERROR_SIZE] = {};

    int statusCode = 0;
    std::map<std::string, std::string> headers;  // of the latest response block
    // Set by startBody, which must run once per attempt because it may empty the file.
    bool bodyStarted = false;
    // Set for a download answered with a status outside 2xx: the bytes are counted but not
    // written.
    bool discardBody = false;
    // Why a callback stopped the transfer. Curl itself would report just a write error, so
    // complete prefers this one.
    std::optional<NSError> abortError;
    Data body;
    std::int64_t received = 0;  // body bytes of the final response, kept or not

    // Download tasks.
    FILE* file = nullptr;
    std::string filePath;
    std::int64_t baseOffset = 0;  // bytes kept from before this response
    std::int64_t written = 0;     // bytes this response wrote
    std::string etag;
    std::string lastModified;
    std::int64_t expectedTotal = -1;  // length of the whole file by the current answer; -1 unknown
    bool restartWanted = false;       // the answer does not continue the kept bytes

    Clock::time_point lastActivity = Clock::now();
    // The counters onProgress saw last. Curl calls it even while nothing moves, and only a change
    // counts as activity. Starting at -1 makes the first real count differ.
    curl_off_t lastDown = -1, lastDownTotal = -1, lastUp = -1, lastUpTotal = -1;

    bool isDownload() const { return transfer->kind == Transfer::Kind::download; }
    // With baseOffset 1000 and written 200 this gives 1200, the offset from which a later resume
    // would go on.
    std::int64_t bytesOnDisk() const { return baseOffset + (discardBody ? 0 : written); }
};

}  // namespace

// The mutex guards commands and stopping. The map of active transfers has no lock: it belongs to
// the worker until the destructor has joined it.
struct TransferEngine::Impl {
    CURLM* multi = nullptr;
    std::thread worker;
    std::mutex mutex;
    std::deque<std::function<void()>> commands;
    bool stopping = false;
    // Worker thread only.
    std::map<CURL*, std::unique_ptr<Active>> active;

    Impl() {
        curl_global_init(CURL_GLOBAL_DEFAULT);
        multi = curl_multi_init();
        // Started in the body, when all members exist and multi is set, because run uses them at
        // once.
        worker = std::thread([this] { run(); });
    }

    ~Impl() {
        {
            std::lock_guard<std::mutex> lock(mutex);
            stopping = true;
        }
        // Cuts the worker's sleep in curl_multi_poll short, so that it sees stopping without
        // delay.
        curl_multi_wakeup(multi);
        // After the join no other thread touches the map, so the loop below needs no lock.
        worker.join();
        // Transfers still running at exit end without callbacks; their handlers may hold
        // the tasks that hold them.
        for (auto& [easy, entry] : active) {
            entry->transfer->handlers = TransferHandlers{};
            release(*entry, false);
        }
        active.clear();
        // Commands still queued are dropped unrun, and the transfers they hold get no completion.
        commands.clear();
        curl_multi_cleanup(multi);
    }

    // Hands work to the worker thread. A wakeup that arrives while the worker is not polling makes
    // its next poll return at once, so a command does not wait out the sleep.
    void post(std::function<void()> command) {
        {
            std::lock_guard<std::mutex> lock(mutex);
            commands.push_back(std::move(command));
        }
        curl_multi_wakeup(multi);
    }

    void run() {
        for (;;) {
            std::deque<std::function<void()>> pending;
            {
                std::lock_guard<std::mutex> lock(mutex);
                if (stopping) return;
                // Swapped out so that the commands run without the lock: a completion called from
                // one of them may start another task, and post would otherwise deadlock.
                pending.swap(commands);
            }
            for (auto& command : pending) command();
            int running = 0;
            curl_multi_perform(multi, &running);
            // Finished transfers are collected before idle ones expire, so a transfer that ended
            // in this round is reported with its own result and not as timed out.
            collectFinished();
            const int wait = expireIdleTransfers();
            curl_multi_poll(multi, nullptr, 0, wait, nullptr);
        }
    }

    void collectFinished() {
        int left = 0;
        // Curl owns the message, and it is no longer valid once the handle leaves the multi
        // handle. complete therefore receives the handle and the result by value.
        while (CURLMsg* message = curl_multi_info_read(multi, &left)) {
            if (message->msg != CURLMSG_DONE) continue;
            auto found = active.find(message->easy_handle);
            if (found == active.end()) continue;
            complete(found->first, message->data.result);
        }
    }

    // Fails transfers that saw no traffic for their request's timeout; returns how long
    // the worker may sleep before the next deadline.
    int expireIdleTransfers() {
        // Upper limit of the sleep in milliseconds, used as it is when no transfer is active.
        int wait = 1000;
        const auto now = Clock::now();
        // Gathered first and completed after the loop, because complete takes the entry out of the
        // map that the loop walks.
        std::vector<CURL*> expired;
        for (auto& [easy, transfer] : active) {
            const auto timeout = std::chrono::duration<double>(transfer->transfer->request.timeoutInterval);
            const auto idle = now - transfer->lastActivity;
            if (idle >= timeout) {
                expired.push_back(easy);
                continue;
            }
            // The cast drops the fraction, so one millisecond is added: 250.7 ms gives 251. With
            // 0.4 ms left the wait would otherwise be 0, and the worker would spin until the
            // deadline.
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(timeout - idle).count() + 1;
            wait = std::min<int>(wait, static_cast<int>(left));
        }
        for (CURL* easy : expired) {
            // finishDownload looks for this code: a timeout is the one abort after which a
            // download may be resumed.
            active[easy]->abortError = makeError(NSURLErrorTimedOut, "The request timed out.");
            complete(easy, CURLE_OPERATION_TIMEDOUT);
        }
        return wait;
    }

    // --- Starting -------------------------------------------------------------------

    void begin(std::shared_ptr<Transfer> transfer) {
        if (transfer->state != TransferState::running) return;  // cancelled before it began
        if (transfer->startError) {
            finish(transfer, TransferOutcome{nullptr, {}, std::nullopt, transfer->startError});
            return;
        }
        auto entry = std::make_unique<Active>();
        entry->transfer = transfer;
        if (entry->isDownload()) {
            if (auto error = openDownloadFile(*entry)) {
                finish(transfer, TransferOutcome{nullptr, {}, std::nullopt, error});
                return;
            }
        }
        // Fails when curl gives no handle or does not take the address. The release below then
        // deletes the download file, kept bytes included.
        if (!configure(*entry)) {
            NSError error = makeError(NSURLErrorBadURL, entry->errorBuffer);
            release(*entry, true);
            finish(transfer, TransferOutcome{nullptr, {}, std::nullopt, error});
            return;
        }
        // Read before the move, which leaves entry empty. The map must hold the entry by the time
        // curl reports the handle, since collectFinished looks it up there.
        CURL* easy = entry->easy;
        active.emplace(easy, std::move(entry));
        curl_multi_add_handle(multi, easy);
    }

    std::optional<NSError> openDownloadFile(Active& entry) {
        const std::string& folder = entry.transfer->downloadDirectory;
        std::error_code error;
        // The result is not examined here: if the folder is missing, creating the file below fails
        // and reports the error.
        fs::create_directories(folder, error);
        ::chmod(folder.c_str(), 0700);
        const auto& resume = entry.transfer->resumeFrom;
        if (resume && isUsablePartialFile(resume->partialFile, folder)) {
            const auto size = static_cast<std::int64_t>(fs::file_size(resume->partialFile, error));
            // Kept bytes are continued only when the server can prove it still has the same file
            // (a strong tag for If-Range) and the rest has a known end; otherwise start over.
            const bool continuable = !error && resume->offset > 0 && size >= resume->offset &&
                                     isStrongValidator(resume->etag) && resume->totalLength > resume->offset;
            // With offset 1000, a total of 5000, a strong tag and 1200 bytes on disk, the download
            // goes on at 1000. With only 900 bytes on disk it starts at 0.
            const std::int64_t offset = continuable ? resume->offset : 0;
            entry.file = std::fopen(resume->partialFile.c_str(), "r+b");
            // Cuts off what the resume data does not cover: of 1200 bytes on disk with offset
            // 1000, the last 200 go and the next write lands at 1000. Offset 0 empties the file
            // but keeps its name in use.
            if (entry.file && ::ftruncate(fileno(entry.file), offset) == 0 && std::fseek(entry.file, 0, SEEK_END) == 0) {
                entry.filePath = resume->partialFile;
                entry.baseOffset = offset;
                // Validators and total belong to the kept bytes. Without any, the coming response
                // supplies them.
                if (offset > 0) {
                    entry.etag = resume->etag;
                    entry.lastModified = resume->lastModified;
                    entry.expectedTotal = resume->totalLength;
                }
                return std::nullopt;
            }
            // Opening, cutting or seeking failed. The old file stays on disk and a new one is made
            // below.
            closeFile(entry);
        }
        // No usable partial file: start from zero in a fresh private file.
        std::string pattern = (fs::path(folder) / "download-XXXXXX.part").string();
        // 5 is the length of the suffix ".part". mkstemps creates the file and writes the chosen
        // name into pattern, which is why pattern becomes filePath afterwards.
        const int descriptor = ::mkstemps(pattern.data(), 5);
        if (descriptor < 0) return makeError(NSURLErrorCannotCreateFile, "cannot create the download file");
        entry.file = ::fdopen(descriptor, "w+b");
        // fdopen takes over the descriptor only when it succeeds; otherwise it has to be closed by
        // hand.
        if (!entry.file) {
            ::close(descriptor);
            return makeError(NSURLErrorCannotCreateFile, "cannot create the download file");
        }
        entry.filePath = pattern;
        return std::nullopt;
    }

    bool configure(Active& entry) {
        CURL* easy = curl_easy_init();
        if (!easy) return false;
        // Stored before a later step can fail, so that release frees the handle.
        entry.easy = easy;
        const URLRequest& request = entry.transfer->request;
        curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, entry.errorBuffer);
        curl_easy_setopt(easy, CURLOPT_PRIVATE, &entry);
        // Keeps curl from using signals, which do not go together with a worker thread in a larger
        // process.
        curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
        curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 1L);
        curl_easy_setopt(easy, CURLOPT_MAXREDIRS, 16L);
        // A body that ran past its length leaves bytes the next request on the connection would
        // take for its answer; which answer overran cannot be told in time, so none is reused.
        curl_easy_setopt(easy, CURLOPT_FORBID_REUSE, 1L);
        // file: serves the offline catalogue; a redirect may never lead there.
        curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https,file");
        curl_easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
        // Curl does not parse the address here. A malformed one shows up when the transfer runs,
        // as a result code that errorForCurlCode translates.
        if (curl_easy_setopt(easy, CURLOPT_URL, request.url.c_str()) != CURLE_OK) return false;

        setMethodAndBody(easy, request);
        setHeaders(entry);
        // Content encodings are left to data tasks. A download compares the bytes it wrote with
        // Content-Length and uses their count as a range offset, and decoding would make these
        // numbers differ.
        if (!entry.isDownload()) curl_easy_setopt(easy, CURLOPT_ACCEPT_ENCODING, "");

        curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, &Impl::onHeader);
        curl_easy_setopt(easy, CURLOPT_HEADERDATA, &entry);
        curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &Impl::onBody);
        curl_easy_setopt(easy, CURLOPT_WRITEDATA, &entry);
        // Curl calls the progress function only with this option at 0. The idle check needs it
        // too, since an upload shows its activity there.
        curl_easy_setopt(easy, CURLOPT_NOPROGRESS, 0L);
        curl_easy_setopt(easy, CURLOPT_XFERINFOFUNCTION, &Impl::onProgress);
        curl_easy_setopt(easy, CURLOPT_XFERINFODATA, &entry);
        // The idle clock starts before the connection exists, so connecting counts against the
        // timeout as well.
        entry.lastActivity = Clock::now();
        return true;
    }

    static void setMethodAndBody(CURL* easy, const URLRequest& request) {
        const std::string& method = request.httpMethod;
        const bool hasBody = !request.httpBody.empty();
        // A GET with a body passes this test by: it is set up like a POST below and gets its own
        // method name at the end.
        if (method == "GET" && !hasBody) {
            curl_easy_setopt(easy, CURLOPT_HTTPGET, 1L);
            return;
        }
        if (method == "HEAD") {
            curl_easy_setopt(easy, CURLOPT_NOBODY, 1L);
            return;
        }
        if (hasBody || method == "POST" || method == "PUT") {
            // Always send a length for POST and PUT, even an empty one.
            curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request.httpBody.size()));
            // Curl keeps this pointer and does not copy the bytes. They belong to the Transfer's
            // request, which the Active keeps alive, so the body must not change while the handle
            // is in use.
            curl_easy_setopt(easy, CURLOPT_POSTFIELDS,
                             hasBody ? reinterpret_cast<const char*>(request.httpBody.data()) : "");
        }
        // Replaces just the method word. Setting the post fields has made the handle a POST, so a
        // PUT goes out with the same body handling under its own name.
        if (method != "POST") curl_easy_setopt(easy, CURLOPT_CUSTOMREQUEST, method.c_str());
    }

    static void setHeaders(Active& entry) {
        const Transfer& transfer = *entry.transfer;
        // A copy, so that Range and If-Range do not stay in the Transfer's request: a restart
        // calls this again and must send neither.
        URLRequest merged = transfer.request;
        for (const auto& [field, value] : transfer.additionalHeaders) {
            // The request's own value wins; an additional header fills in only where the request
            // has none.
            if (transfer.request.valueForHTTPHeaderField(field).empty()) merged.setValue(value, field);
        }
        // Bodies go out at once instead of waiting for a 100 Continue.
        merged.setValue("", "Expect");
        // 1000 kept bytes ask for "bytes=1000-": positions count from 0, so byte 1000 is the first
        // one missing.
        if (entry.baseOffset > 0) {
            // Kept bytes always carry a strong tag: a changed file comes back whole with 200.
            merged.setValue("bytes=" + std::to_string(entry.baseOffset) + "-", "Range");
            merged.setValue(entry.etag, "If-Range");
        }
        for (const auto& [field, value] : merged.allHTTPHeaderFields()) {
            // "Name;" sends an empty value, "Name:" removes a header curl would add.
            const std::string line = value.empty() ? field + ":" : field + ": " + value;
            entry.headerList = curl_slist_append(entry.headerList, line.c_str());
        }
        // Curl refers to the list without copying it, so the entry holds it until release.
        curl_easy_setopt(entry.easy, CURLOPT_HTTPHEADER, entry.headerList);
    }

    // --- Callbacks on the worker thread ---------------------------------------------

    static size_t onHeader(char* buffer, size_t size, size_t count, void* context) {
        auto& entry = *static_cast<Active*>(context);
        // Curl takes another return value as a failure and ends the transfer, so lines that are of
        // no use here are answered with the full length too.
        const size_t length = size * count;
        std::string line(buffer, length);
        entry.lastActivity = Clock::now();
        while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
        if (line.rfind("HTTP/", 0) == 0) {
            // A new response block (after a redirect or a 100 Continue) replaces the last one.
            entry.headers.clear();
            int status = 0;
            const auto blank = line.find(' ');
            // "HTTP/1.1 206 Partial Content" gives 206; atoi stops at the blank after the digits.
            if (blank != std::string::npos) status = std::atoi(line.c_str() + blank + 1);
            entry.statusCode = status;
            return length;
        }
        const auto colon = line.find(':');
        if (colon == std::string::npos) return length;
        std::string value = line.substr(colon + 1);
        value.erase(0, value.find_first_not_of(" \t"));
        // Names are lower-cased because headerValue looks them up exactly. When a header is
        // repeated, the last value stays.
        entry.headers[lowercasedASCII(line.substr(0, colon))] = value;
        return length;
    }

    static size_t onBody(char* buffer, size_t size, size_t count, void* context) {
        auto& entry = *static_cast<Active*>(context);
        const size_t length = size * count;
        entry.lastActivity = Clock::now();
        // Returning 0 makes curl stop with a write error. startBody has by then set abortError or
        // restartWanted, from which complete learns the reason.
        if (!entry.bodyStarted && !startBody(entry)) return 0;
        const auto more = static_cast<std::int64_t>(length);
        const std::int64_t ceiling = entry.transfer->maximumBodyBytes;
        // Tested before writing, and kept bytes count: 1000 kept, 300 received and 200 more make
        // 1500, which breaks a ceiling of 1400. This also catches bodies that announced no length.
        if (ceiling > 0 && entry.baseOffset + entry.received + more > ceiling) {
            entry.abortError = tooLargeError();
            return 0;
        }
        // Counted before the discard test, so a long error page meets the ceiling as well.
        entry.received += more;
        if (entry.discardBody) return length;
        if (!entry.isDownload()) {
            entry.body.bytes().insert(entry.body.bytes().end(), buffer, buffer + length);
            return length;
        }
        if (std::fwrite(buffer, 1, length, entry.file) != length) {
            entry.abortError = makeError(NSURLErrorCannotWriteToFile, "cannot write the download file");
            return 0;
        }
        entry.written += static_cast<std::int64_t>(length);
        return length;
    }

    // Decides what the first body bytes of the final response mean for the file.
    static bool startBody(Active& entry) {
        entry.bodyStarted = true;
        const int status = effectiveStatus(entry);
        if (!entry.isDownload()) return true;
        if (!isSuccessStatus(status)) {
            // An error page must not land in the partial file.
            entry.discardBody = true;
            return true;
        }
        curl_off_t length = -1;
        curl_easy_getinfo(entry.easy, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length);
        // The Content-Length of a 206 covers only the part, so it must not become expectedTotal,
        // which here still comes from the resume data.
        if (status == 206) return acceptPartialAnswer(entry, length);
        // A whole file: what was kept goes (the server ignored the range, or the file changed).
        entry.etag = headerValue(entry, "etag");
        entry.lastModified = headerValue(entry, "last-modified");
        entry.expectedTotal = length;
        if (entry.baseOffset > 0) {
            entry.baseOffset = 0;
            // Both steps are needed: without the seek, the next write would land at the old
            // position and leave a gap at the start of the file.
            if (::ftruncate(fileno(entry.file), 0) != 0 || std::fseek(entry.file, 0, SEEK_SET) != 0) {
                entry.abortError = makeError(NSURLErrorCannotWriteToFile, "cannot rewrite the download file");
                return false;
            }
        }
        return withinCeiling(entry);
    }

    // A part is taken only as exactly the rest of the file whose start is kept.
    static bool acceptPartialAnswer(Active& entry, std::int64_t length) {
        if (entry.baseOffset == 0) {
            entry.abortError =
                makeError(NSURLErrorBadServerResponse, "the server sent a part of a file asked for whole");
            return false;
        }
        const auto range = ContentRange::parse(headerValue(entry, "content-range"));
        const std::string tag = headerValue(entry, "etag");
        const std::int64_t total = entry.expectedTotal;
        // With 1000 of 5000 bytes kept, only "bytes 1000-4999/5000" fits, with a Content-Length of
        // 4000 or none.
        const bool exact = range && range->first == entry.baseOffset && range->last == total - 1 &&
                           range->total == total && (length < 0 || length == total - entry.baseOffset);
        // A part without a tag is accepted, since the request already tied it to the kept tag
        // through If-Range. A different tag means another file.
        if (!exact || (!tag.empty() && tag != entry.etag)) {
            // No abortError is set: this is not a failure, and complete fetches the whole file
            // instead.
            entry.restartWanted = true;
            return false;
        }
        return withinCeiling(entry);
    }

    static bool withinCeiling(Active& entry) {
        const std::int64_t ceiling = entry.transfer->maximumBodyBytes;
        // An unknown total of -1 passes here; onBody then counts the bytes as they come.
        if (ceiling <= 0 || entry.expectedTotal <= ceiling) return true;
        entry.abortError = tooLargeError();
        return false;
    }

    static std::string headerValue(const Active& entry, const std::string& name) {
        const auto found = entry.headers.find(name);
        return found == entry.headers.end() ? std::string() : found->second;
    }

    // Whether the bytes on disk can be continued later by a range request for the same file.
    static bool isContinuable(const Active& entry) {
        // Before a body has started, the status is not asked: an attempt that broke off without an
        // answer leaves the kept bytes as good as they were.
        if (entry.bodyStarted && (entry.discardBody || !isSuccessStatus(effectiveStatus(entry)))) return false;
        const std::int64_t kept = entry.bytesOnDisk();
        // The last comparison refuses an unknown total (-1) as well as a file that is already
        // whole.
        return kept > 0 && isStrongValidator(entry.etag) && entry.expectedTotal > kept;
    }

    static int effectiveStatus(const Active& entry) {
        if (entry.statusCode == 0 && isFileURL(entry.transfer->request.url)) return 200;
        return entry.statusCode;
    }

    static int onProgress(void* context, curl_off_t downTotal, curl_off_t down, curl_off_t upTotal, curl_off_t up) {
        auto& entry = *static_cast<Active*>(context);
        const TransferHandlers& handlers = entry.transfer->handlers;
        if ((up != entry.lastUp || upTotal != entry.lastUpTotal) && upTotal > 0) {
            entry.lastUp = up;
            entry.lastUpTotal = upTotal;
            entry.lastActivity = Clock::now();
            if (handlers.uploadProgress) handlers.uploadProgress(Progress{upTotal, up});
        }
        if ((down != entry.lastDown || downTotal != entry.lastDownTotal) && (down > 0 || downTotal > 0)) {
            entry.lastDown = down;
            entry.lastDownTotal = downTotal;
            entry.lastActivity = Clock::now();
            const std::int64_t base = entry.isDownload() ? entry.baseOffset : 0;
            // Curl counts this response alone. With 1000 bytes kept and 200 of 4000 received, the
            // handler sees 1200 of 5000.
            const std::int64_t total = downTotal > 0 ? base + downTotal : -1;
            if (handlers.downloadProgress && !entry.discardBody) handlers.downloadProgress(Progress{total, base + down});
        }
        // A value other than 0 would make curl abort the transfer.
        return 0;
    }

    // --- Ending -------------------------------------------------------------------

    void complete(CURL* easy, CURLcode code) {
        // extract takes the entry out of the map but keeps it alive in node until this method
        // returns, so a cancel that runs later no longer finds it.
        auto node = active.extract(easy);
        Active& entry = *node.mapped();
        // The handle has to leave the multi handle before release cleans it up; its details can
        // still be read in between.
        curl_multi_remove_handle(multi, easy);
        const int status = effectiveStatus(entry);
        std::shared_ptr<HTTPURLResponse> response;
        // Status 0 means that no answer arrived, and the response stays null.
        if (status != 0) {
            char* effectiveURL = nullptr;
            curl_easy_getinfo(easy, CURLINFO_EFFECTIVE_URL, &effectiveURL);
            response = std::make_shared<HTTPURLResponse>(effectiveURL ? effectiveURL : entry.transfer->request.url,
                                                         status, entry.headers);
            entry.transfer->setResponse(response);
        }
        std::optional<NSError> error;
        if (code != CURLE_OK) error = entry.abortError ? *entry.abortError : errorForCurlCode(code, entry.errorBuffer);
        // A bodiless answer still decides what the kept bytes are worth (a 200 drops them).
        if (entry.isDownload() && !error && !entry.bodyStarted && !startBody(entry)) error = entry.abortError;

        // Reached by a part that does not continue the kept bytes, or by a 416 to a range request.
        // A restarted attempt has baseOffset 0 and can meet neither condition, so this cannot
        // loop.
        if (entry.isDownload() && (entry.restartWanted || (!error && entry.baseOffset > 0 && status == 416))) {
            restartFromZero(std::move(node.mapped()));
            return;
        }
        TransferOutcome outcome{response, {}, std::nullopt, error};
        if (entry.isDownload()) {
            finishDownload(entry, outcome, status);
        } else {
            // A failed data task hands over what had arrived, next to its error.
            outcome.body = std::move(entry.body);
        }
        // Released before the completion is called, which therefore finds the file closed and the
        // handle gone.
        release(entry, false);
        finish(entry.transfer, std::move(outcome));
    }

    // The partial file was already whole or stale: fetch everything again.
    void restartFromZero(std::unique_ptr<Active> old) {
        // Closes the old file without deleting it, because the new attempt uses the same name.
        release(*old, false);
        auto transfer = old->transfer;
        if (transfer->resumeFrom) transfer->resumeFrom->offset = 0;
        auto entry = std::make_unique<Active>();
        entry->transfer = transfer;
        entry->filePath = old->filePath;
        // "w+b" empties the file. The new entry's baseOffset is 0, so configure asks for the whole
        // file.
        entry->file = std::fopen(entry->filePath.c_str(), "w+b");
        if (!entry->file || !configure(*entry)) {
            release(*entry, true);
            finish(transfer, TransferOutcome{nullptr, {}, std::nullopt,
                                             makeError(NSURLErrorCannotWriteToFile, "cannot restart the download")});
            return;
        }
        CURL* easy = entry->easy;
        active.emplace(easy, std::move(entry));
        curl_multi_add_handle(multi, easy);
    }

    void finishDownload(Active& entry, TransferOutcome& outcome, int status) {
        // Closed first, so that buffered bytes have been written out before the file is moved or
        // named in resume data.
        closeFile(entry);
        if (outcome.error) {
            // A broken or stalled transfer of a good response can go on later from what
            // arrived; a file, range or size problem cannot.
            const bool resumable = !entry.abortError || entry.abortError->code == NSURLErrorTimedOut;
            if (resumable && isContinuable(entry)) {
                outcome.error->userInfo[NSURLSessionDownloadTaskResumeData] = resumeDataOf(entry).encoded();
            } else {
                removeFile(entry);
            }
            return;
        }
        // To curl, an answer such as 404 is a transfer that succeeded, so the status is turned
        // into an error here.
        if (!isSuccessStatus(status)) {
            removeFile(entry);
            outcome.error = makeError(NSURLErrorBadServerResponse, HTTPURLResponse::failureDescription(status));
            return;
        }
        // 1000 kept and 3900 written bytes make 4900, which fails against a total of 5000. An
        // unknown total skips the test.
        if (entry.expectedTotal >= 0 && entry.bytesOnDisk() != entry.expectedTotal) {
            removeFile(entry);
            outcome.error = makeError(NSURLErrorNetworkConnectionLost, "the download ended at the wrong length");
            return;
        }
        std::string destination;
        if (entry.transfer->handlers.destination) {
            // The response is not null here, since complete builds one for a nonzero status. An
            // empty answer leaves the file where it is, and its own path becomes the location.
            destination = entry.transfer->handlers.destination(entry.filePath, *outcome.response);
        }
        if (destination.empty()) {
            outcome.location = entry.filePath;
        } else if (moveFile(entry.filePath, destination)) {
            outcome.location = destination;
        } else {
            // A failed move gives the download up: the file is deleted and no resume data is
            // offered.
            removeFile(entry);
            outcome.error = makeError(NSURLErrorCannotMoveFile, "cannot move the download to " + destination);
        }
    }

    static ResumeData resumeDataOf(const Active& entry) {
        ResumeData data;
        // A resumed download passes on the address from its own resume data, so it stays the same
        // through repeated interruptions.
        data.url = entry.transfer->resumeFrom ? entry.transfer->resumeFrom->url : entry.transfer->request.url;
        data.partialFile = entry.filePath;
        data.offset = entry.bytesOnDisk();
        data.totalLength = entry.expectedTotal;
        data.etag = entry.etag;
        data.lastModified = entry.lastModified;
        data.timeoutInterval = entry.transfer->request.timeoutInterval;
        return data;
    }

    void cancel(const std::shared_ptr<Transfer>& transfer, const ResumeDataHandler& resumeDataHandler) {
        // Searches by transfer, because the map is keyed by curl handle and the caller knows only
        // the transfer.
        auto found = std::find_if(active.begin(), active.end(),
                                  [&](const auto& item) { return item.second->transfer == transfer; });
        if (found == active.end()) {
            // Finished already: nothing to resume. Not yet begun: end it here.
            if (resumeDataHandler) resumeDataHandler(std::nullopt);
            // begin returns without a report when the state is no longer running, so the
            // completion of such a transfer is called from here. The test keeps a finished one
            // from being reported twice.
            if (transfer->state != TransferState::completed) {
                finish(transfer, TransferOutcome{nullptr, {}, std::nullopt, cancellationError()});
            }
            return;
        }
        auto node = active.extract(found);
        Active& entry = *node.mapped();
        curl_multi_remove_handle(multi, entry.easy);
        TransferOutcome outcome{transfer->response(), {}, std::nullopt, cancellationError()};
        closeFile(entry);
        if (resumeDataHandler && entry.isDownload() && isContinuable(entry)) {
            auto bytes = resumeDataOf(entry).encoded();
            outcome.error->userInfo[NSURLSessionDownloadTaskResumeData] = bytes;
            // The resume data handler runs before the completion, and both get the same bytes.
            resumeDataHandler(std::move(bytes));
        } else {
            removeFile(entry);
            if (resumeDataHandler) resumeDataHandler(std::nullopt);
        }
        release(entry, false);
        finish(transfer, std::move(outcome));
    }

    static void closeFile(Active& entry) {
        // Flushed to the disk: a finished download is moved into place, a partial one resumed later.
        if (entry.file && std::fflush(entry.file) == 0) DurableFile::flush(fileno(entry.file));
        if (entry.file) std::fclose(entry.file);
        // Set to null so that a second call does nothing; release relies on this after removeFile
        // has closed the file.
        entry.file = nullptr;
    }

    static void removeFile(Active& entry) {
        closeFile(entry);
        if (entry.filePath.empty()) return;
        std::error_code ignored;
        fs::remove(entry.filePath, ignored);
        // Cleared so that a later call does not delete whatever has the path by then.
        entry.filePath.clear();
    }

    void release(Active& entry, bool dropFile) {
        if (dropFile) removeFile(entry);
        closeFile(entry);
        if (entry.easy) curl_easy_cleanup(entry.easy);
        entry.easy = nullptr;
        // Freed after the handle that refers to it.
        curl_slist_free_all(entry.headerList);
        entry.headerList = nullptr;
    }

    static void finish(const std::shared_ptr<Transfer>& transfer, TransferOutcome outcome) {
        transfer->state = TransferState::completed;
        // Moved into a local first, because the reset below would destroy it. It is called last,
        // when the state already says completed and the Transfer holds no handlers.
        auto completion = std::move(transfer->handlers.completion);
        // Drop the progress and destination handlers too: they may hold their owners.
        transfer->handlers = TransferHandlers{};
        if (completion) completion(std::move(outcome));
    }
};

TransferEngine& TransferEngine::shared() {
    // Built on first use, which the language makes happen once even with several threads. Its
    // destructor at exit stops and joins the worker.
    static TransferEngine engine;
    return engine;
}

TransferEngine::TransferEngine() : impl_(std::make_unique<Impl>()) {}
TransferEngine::~TransferEngine() = default;

void TransferEngine::start(std::shared_ptr<Transfer> transfer) {
    // The command holds its own shared_ptr, so the transfer lives until the worker gets to it even
    // if the caller has dropped the task.
    impl_->post([this, transfer = std::move(transfer)] { impl_->begin(transfer); });
}

void TransferEngine::cancel(std::shared_ptr<Transfer> transfer, ResumeDataHandler resumeDataHandler) {
    // Commands run in the order they were posted, so begin has already handled an earlier start by
    // the time cancel looks for the transfer.
    impl_->post([this, transfer = std::move(transfer), handler = std::move(resumeDataHandler)] {
        impl_->cancel(transfer, handler);
    });
}
