#pragma once
// The editor behind the save and share sheet: makes its dim view fully transparent.

class DimBackgroundProtocol {
public:
    virtual ~DimBackgroundProtocol() = default;
    virtual void hideDimBackground() = 0;
};
