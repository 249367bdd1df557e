#pragma once
// The photo picker: a grid of the photo library's pictures and videos from which the user
// chooses up to the selection limit (0: any number); the choice reaches the delegate as
// results with item providers and, for a picker bound to the library, asset identifiers.
// Tests choose with pick and cancel.

#include "Platform/PhotosUI/NSItemProvider.h"
#include "Platform/UIKit/UIViewController.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

class PHPhotoLibrary;
class PHPickerViewController;

enum class PHPickerFilter { images, videos };

struct PHPickerConfiguration {
    PHPickerConfiguration() = default;
    // Bound to the library: results carry asset identifiers.
    explicit PHPickerConfiguration(const std::shared_ptr<PHPhotoLibrary>& library) : boundToLibrary(library != nullptr) {}

    std::optional<PHPickerFilter> filter;
    long selectionLimit = 1;
    bool boundToLibrary = false;
};

struct PHPickerResult {
    std::shared_ptr<NSItemProvider> itemProvider;
    std::optional<std::string> assetIdentifier;
};

class PHPickerViewControllerDelegate {
public:
    virtual ~PHPickerViewControllerDelegate() = default;
    virtual void pickerDidFinishPicking(PHPickerViewController& picker, const std::vector<PHPickerResult>& results) = 0;
};

class PHPickerViewController : public UIViewController {
public:
    explicit PHPickerViewController(PHPickerConfiguration configuration);

    const PHPickerConfiguration& configuration() const { return configuration_; }
    std::weak_ptr<PHPickerViewControllerDelegate> delegate;

    struct Entry {
        std::string filePath;
        std::string localIdentifier;
        bool isMovie = false;
    };
    // What the grid offers, in library order (read when first asked).
    const std::vector<Entry>& entries();
    // The user selects these entries and confirms: false when an index is unknown, the
    // choice exceeds the limit or the picker is not on screen.
    bool pick(const std::vector<std::size_t>& indices);
    // The user cancels: the delegate hears of no results.
    bool cancel();

    void loadView() override;

private:
    void finish(const std::vector<PHPickerResult>& results);

    PHPickerConfiguration configuration_;
    std::optional<std::vector<Entry>> entries_;
    std::vector<std::size_t> selection_;
};
