#pragma once
// One-time initialisation that is safe when first reached from several threads at once.

#include <mutex>
#include <utility>

class DispatchOnce {
public:
    template <typename Block>
    void perform(Block&& block) {
        std::call_once(flag_, std::forward<Block>(block));
    }

private:
    std::once_flag flag_;
};
