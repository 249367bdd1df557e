/*
 * Tasks are thin handles on a shared Transfer, whose atomic state decides which calls take effect.
 * Resuming or cancelling first changes that state and only then hands the transfer to the shared
 * TransferEngine.
 */
#include "Platform/Network/URLSessionTask.h"

#include "Platform/Network/Transfer.h"

URLSessionTask::URLSessionTask(std::shared_ptr<Transfer> transfer) : transfer_(std::move(transfer)) {}

std::uint64_t URLSessionTask::taskIdentifier() const { return transfer_->identifier; }

// The cast relies on TransferState using the same numbers as State.
URLSessionTask::State URLSessionTask::state() const { return static_cast<State>(transfer_->state.load()); }

const URLRequest& URLSessionTask::originalRequest() const { return transfer_->request; }

std::shared_ptr<HTTPURLResponse> URLSessionTask::response() const { return transfer_->response(); }

void URLSessionTask::setMaximumBodyBytes(std::int64_t bytes) {
    // Read by the transfer thread only after resume() hands the transfer over.
    if (transfer_->state == TransferState::suspended) transfer_->maximumBodyBytes = bytes;
}

void URLSessionTask::resume() {
    auto expected = TransferState::suspended;
    // The exchange lets one caller through, so concurrent resume() calls start the transfer once.
    if (transfer_->state.compare_exchange_strong(expected, TransferState::running)) {
        TransferEngine::shared().start(transfer_);
    }
}

namespace {

// False when the transfer already completed: a cancel must not mark it again.
bool markCanceling(Transfer& transfer) {
    auto state = transfer.state.load();
    while (state != TransferState::completed) {
        // A failed exchange reloads the state, so a transfer that completes meanwhile ends the
        // loop.
        if (transfer.state.compare_exchange_weak(state, TransferState::canceling)) return true;
    }
    return false;
}

}  // namespace

void URLSessionTask::cancel() {
    if (markCanceling(*transfer_)) TransferEngine::shared().cancel(transfer_, nullptr);
}

void URLSessionDownloadTask::cancelByProducingResumeData(
    std::function<void(std::optional<Data>)> handler) {
    if (!markCanceling(*transfer_)) {
        if (handler) handler(std::nullopt);
        return;
    }
    // A null handler is replaced by an empty one, since cancel() passes null to request a plain
    // cancel.
    TransferEngine::shared().cancel(transfer_, handler ? std::move(handler) : ResumeDataHandler([](auto) {}));
}
