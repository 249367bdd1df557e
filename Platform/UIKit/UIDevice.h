#pragma once
// The device the program stands in for: a phone whose system version is the host's.

#include <memory>
#include <string>

enum class UIUserInterfaceIdiom { unspecified = -1, phone = 0, pad = 1 };

enum class UIDeviceOrientation {
    unknown, portrait, portraitUpsideDown, landscapeLeft, landscapeRight, faceUp, faceDown
};

bool UIDeviceOrientationIsLandscape(UIDeviceOrientation orientation);
bool UIDeviceOrientationIsPortrait(UIDeviceOrientation orientation);

class UIDevice {
public:
    static std::shared_ptr<UIDevice> current();

    std::string name() const { return "Brellum Phone"; }
    std::string model() const { return "iPhone"; }
    std::string localizedModel() const { return model(); }
    std::string systemName() const { return "iOS"; }
    // The host system's version, as the process reports it.
    std::string systemVersion() const;
    UIUserInterfaceIdiom userInterfaceIdiom() const { return idiom_; }
    void setUserInterfaceIdiom(UIUserInterfaceIdiom idiom) { idiom_ = idiom; }

    UIDeviceOrientation orientation() const { return orientation_; }
    // Tests and the host turn the device; the screen's bounds follow.
    void setOrientation(UIDeviceOrientation orientation) { orientation_ = orientation; }

private:
    UIUserInterfaceIdiom idiom_ = UIUserInterfaceIdiom::phone;
    UIDeviceOrientation orientation_ = UIDeviceOrientation::portrait;
};
