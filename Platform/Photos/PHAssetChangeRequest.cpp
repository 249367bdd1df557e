/*
 * Collects the change requests made on one thread between begin and end. The factories fill in a
 * request of their kind and pass it through enlist, which records it in the open session; end
 * closes the session and hands the requests over in the order they were made.
 */
#include "Platform/Photos/PHAssetChangeRequest.h"

#include "Platform/Foundation/Log.h"
#include "Platform/Photos/PHChangeSession.h"

namespace {
// Null while no session is open on this thread. A change block that makes requests from another
// thread does not reach the list of the thread running it.
thread_local std::vector<std::shared_ptr<PHAssetChangeRequest>>* session = nullptr;
}  // namespace

void PHChangeSession::begin() {
    session = new std::vector<std::shared_ptr<PHAssetChangeRequest>>();
}

// Without a matching begin this returns an empty list.
std::vector<std::shared_ptr<PHAssetChangeRequest>> PHChangeSession::end() {
    std::vector<std::shared_ptr<PHAssetChangeRequest>> requests;
    if (session) requests = std::move(*session);
    delete session;
    session = nullptr;
    return requests;
}

bool PHChangeSession::add(const std::shared_ptr<PHAssetChangeRequest>& request) {
    if (!session) return false;
    session->push_back(request);
    return true;
}

std::shared_ptr<PHAssetChangeRequest> PHAssetChangeRequest::enlist(std::shared_ptr<PHAssetChangeRequest> request) {
    if (!PHChangeSession::add(request)) fatalError("PHAssetChangeRequest can only be made inside a change block");
    return request;
}

std::shared_ptr<PHAssetChangeRequest> PHAssetChangeRequest::creationRequestForAsset(const UIImageRef& image) {
    auto request = std::make_shared<PHAssetChangeRequest>(Kind::createFromImage);
    request->image_ = image;
    return enlist(request);
}

std::shared_ptr<PHAssetChangeRequest> PHAssetChangeRequest::creationRequestForAssetFromImage(const URL& fileURL) {
    auto request = std::make_shared<PHAssetChangeRequest>(Kind::createFromFile);
    request->fileURL_ = fileURL;
    return enlist(request);
}

std::shared_ptr<PHAssetChangeRequest> PHAssetChangeRequest::changeRequestForAsset(const PHAsset& asset) {
    auto request = std::make_shared<PHAssetChangeRequest>(Kind::edit);
    request->assetIdentifier_ = asset.localIdentifier();
    return enlist(request);
}
