// The process the interrupted-write tests stop: it makes one of the application's writes
// and is killed part-way by the kill settings it gets through its environment:
// BRELLUM_KILL_AFTER_BYTES=<n> or BRELLUM_KILL_AT=beforeRename|afterRename.
//   preferences <suite> <key> <value>
//   library-add <library folder> <picture file>
//   library-edit <library folder> <file name> <adjustment text> <rendered file>
//   unpack <archive> <destination> <password>
//   share <picture file> <target file>
//   download <address> <destination>
#include "Platform/Dispatch/DispatchQueue.h"
#include "Platform/Dispatch/RunLoop.h"
#include "Platform/Foundation/DurableFile.h"
#include "Platform/Foundation/UserDefaults.h"
#include "Platform/Network/URLSession.h"
#include "Platform/Photos/PHLibraryStore.h"
#include "Platform/UIKit/UIImage.h"
#include "Platform/Zip/ZipExtractor.h"
#include "Src/Extensions/UIImageExtensions.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

namespace {

// With the variable unset there is no budget, which differs from a budget of 0. Text that does not
// start with a number is read by strtoull as 0.
std::optional<std::uint64_t> killBudget() {
    const char* bytes = std::getenv("BRELLUM_KILL_AFTER_BYTES");
    if (bytes == nullptr) return std::nullopt;
    return std::strtoull(bytes, nullptr, 10);
}

// Like the other scenarios, this takes argv already moved past the program and scenario names, and
// relies on main having checked the count. It returns the exit code: 0 for a finished write, 1 for
// a failed one.
int preferences(char** argv) {
    auto suite = UserDefaults::suite(argv[0]);
    // The value goes before the key here, the reverse of the command line's order.
    suite->set(std::string(argv[2]), argv[1]);
    return suite->synchronize() ? 0 : 1;
}

int libraryAdd(char** argv) {
    PHLibraryStore store(argv[0]);
    auto bytes = Data::contentsOfFile(argv[1]);
    return bytes && store.addFile(*bytes, "JPG", nullptr) ? 0 : 1;
}

int libraryEdit(char** argv) {
    PHLibraryStore store(argv[0]);
    const PHAdjustmentData adjustment("org.brellum.test", "1.0", Data::fromString(argv[2]));
    return store.commitEdit(argv[1], adjustment, argv[3], nullptr) ? 0 : 1;
}

int unpack(char** argv) {
    // The extractor's own write hook stops it inside an entry.
    if (auto budget = killBudget()) {
        // The hook keeps its own running remainder between calls. With a budget of 100 and two
        // chunks of 60, the first leaves 40 and the second kills, since 60 >= 40. SIGKILL cannot
        // be caught, so no destructor or cleanup gets to tidy the half-made output.
        ZipExtractor::setWriteHook([left = *budget](std::size_t bytes) mutable {
            if (bytes >= left) ::kill(::getpid(), SIGKILL);
            left -= bytes;
            return true;
        });
    }
    // Stays false, and so gives exit code 1, unless the completion has reported success by the
    // time extract returns.
    bool succeeded = false;
    ZipExtractor::extract(argv[0], argv[1], true, std::string(argv[2]), nullptr,
                          [&](const std::string&, bool ok, const std::optional<ZipError>&) { succeeded = ok; });
    return succeeded ? 0 : 1;
}

int share(char** argv) {
    auto image = UIImage::contentsOfFile(argv[0]);
    return image && saveAsJPEG(*image, URL::fileURL(argv[1]), true, 1.0) ? 0 : 1;
}

int download(char** argv) {
    URLSession session;
    bool ok = false;
    URLSessionTaskHandlers handlers;
    const std::string destination = argv[1];
    handlers.destination = [destination](const std::string&, const HTTPURLResponse&) { return destination; };
    // Capturing ok by reference works because this function stays inside run() until the
    // completion stops the loop.
    handlers.completion = [&](URLSessionTaskResult result) {
        ok = !result.error;
        RunLoop::main().stop();
    };
    auto task = session.downloadTask(URLRequest(argv[0]), handlers);
    task->resume();
    RunLoop::main().run();
    return ok ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) return 2;
    markCurrentThreadAsMain();
    // Set before a scenario is picked, so that the limit is in place before its first write.
    DurableFile::setKillAfterBytesForTesting(killBudget());
    if (const char* point = std::getenv("BRELLUM_KILL_AT")) DurableFile::setKillAtPointForTesting(std::string(point));
    const std::string scenario = argv[1];
    // For "share a.jpg b.jpg" argc is 4, so count is 2 and rest[0] is a.jpg. A wrong count falls
    // through to exit code 2, like an unknown name.
    char** rest = argv + 2;
    const int count = argc - 2;
    if (scenario == "preferences" && count == 3) return preferences(rest);
    if (scenario == "library-add" && count == 2) return libraryAdd(rest);
    if (scenario == "library-edit" && count == 4) return libraryEdit(rest);
    if (scenario == "unpack" && count == 3) return unpack(rest);
    if (scenario == "share" && count == 2) return share(rest);
    if (scenario == "download" && count == 2) return download(rest);
    std::fprintf(stderr, "unknown scenario\n");
    return 2;
}
