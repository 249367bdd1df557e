/*
 * Runs a list of Vision requests on one image in order and stops at the first failure; the
 * single-image handler only passes its stored image on to the sequence handler.
 */
#include "Platform/Vision/VNRequestHandler.h"

bool VNImageRequestHandler::perform(const std::vector<VNRequestRef>& requests, std::string* error) const {
    return VNSequenceRequestHandler().perform(requests, image_, error);
}

bool VNSequenceRequestHandler::perform(const std::vector<VNRequestRef>& requests, const CGImageRef& image,
                                       std::string* error) const {
    // An empty list succeeds even without a bitmap, because the image is tested inside the loop.
    for (const VNRequestRef& request : requests) {
        std::string failure;
        if (!image) failure = "The image has no bitmap.";
        else if (request && request->perform(image, failure)) continue;
        if (failure.empty()) failure = "The request failed.";
        if (error) *error = failure;
        return false;
    }
    return true;
}
