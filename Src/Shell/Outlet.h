#pragma once
// Outlets are weak: a screen or view whose nib left one unconnected is a broken invariant.

#include "Platform/Foundation/Log.h"

#include <memory>
#include <string>

template <typename T>
std::shared_ptr<T> requireOutlet(const std::weak_ptr<T>& outlet, const char* owner, const char* name) {
    auto strong = outlet.lock();
    if (!strong) fatalError(std::string(owner) + ": outlet " + name + " is not connected");
    return strong;
}
