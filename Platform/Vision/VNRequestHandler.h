#pragma once
// Perform Vision requests on a picture, synchronously on the calling thread.

#include "Platform/Vision/VNRequest.h"

#include <memory>
#include <string>
#include <vector>

using VNRequestRef = std::shared_ptr<VNRequest>;

class VNImageRequestHandler {
public:
    explicit VNImageRequestHandler(CGImageRef image) : image_(std::move(image)) {}
    // Runs every request in order; false with the first error text when one fails.
    bool perform(const std::vector<VNRequestRef>& requests, std::string* error = nullptr) const;

private:
    CGImageRef image_;
};

class VNSequenceRequestHandler {
public:
    bool perform(const std::vector<VNRequestRef>& requests, const CGImageRef& image, std::string* error = nullptr) const;
};
