#pragma once
// Something a command buffer presents once its work has run.

class MTLDrawable {
public:
    virtual ~MTLDrawable() = default;
    virtual void present() = 0;
};
