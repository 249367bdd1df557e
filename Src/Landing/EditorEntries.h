#pragma once
// What the landing screen needs of the editors it opens, and the closing reports it hears.
// Each editor screen derives from UIViewController and its entry below, and registers itself
// under its storyboard; until it does, its tile does nothing. The landing screen knows the
// editors only through these entries, so no editor header is included here.

#include "Platform/UIKit/UIImage.h"

#include <memory>

class PHAsset;

class EditingViewControllerDelegate {
public:
    virtual ~EditingViewControllerDelegate() = default;
    // On the main queue, after a confirmed discard has popped the screen.
    virtual void didCloseEditing() = 0;
};

class BackgroundEditingViewControllerDelegate {
public:
    virtual ~BackgroundEditingViewControllerDelegate() = default;
    virtual void didCloseBackgroundEditing() = 0;
};

class PortraitVCDelegate {
public:
    virtual ~PortraitVCDelegate() = default;
    virtual void didClosePortrait() = 0;
};

class SpiralVCDelegate {
public:
    virtual ~SpiralVCDelegate() = default;
    virtual void didCloseSpiral() = 0;
};

// "Editing" / "EditingViewController".
class ObjectRemovalEditorEntry {
public:
    virtual ~ObjectRemovalEditorEntry() = default;
    virtual void setInputImage(const UIImageRef& image, const std::shared_ptr<PHAsset>& asset) = 0;
    std::weak_ptr<EditingViewControllerDelegate> editingVCDelegate;
};

// "Background" / "BackgroundEditingViewController".
class ChangeBackgroundEditorEntry {
public:
    virtual ~ChangeBackgroundEditorEntry() = default;
    virtual void setInputImage(const UIImageRef& image, const std::shared_ptr<PHAsset>& asset) = 0;
    std::weak_ptr<BackgroundEditingViewControllerDelegate> backEditingVCDelegate;
};

// "Portrait" / "PortraitViewController"; the cut-out waits in HumanSeperated.
class PortraitEditorEntry {
public:
    virtual ~PortraitEditorEntry() = default;
    virtual void setInputImage(const UIImageRef& image, const std::shared_ptr<PHAsset>& asset) = 0;
    std::weak_ptr<PortraitVCDelegate> portraitVCDelegate;
};

// "Spiral" / "SpiralViewController"; the cut-out waits in HumanSeperated.
class SpiralEditorEntry {
public:
    virtual ~SpiralEditorEntry() = default;
    virtual void setInput(const UIImageRef& image, const std::shared_ptr<PHAsset>& asset) = 0;
    std::weak_ptr<SpiralVCDelegate> spiralVCDelegate;
};

// "DoubleExposure" / "DoubleExpoVC".
class DoubleExposureEditorEntry {
public:
    virtual ~DoubleExposureEditorEntry() = default;
    virtual void setInputImage(const UIImageRef& image, const std::shared_ptr<PHAsset>& asset) = 0;
    // The editor's project of the picture, its inverted person mask and the first overlay.
    virtual void setProjectModel(const UIImageRef& original, const UIImageRef& mask, const UIImageRef& overlay) = 0;
};

// "BackgroundBlur" / "BackgroundBlurEditingViewController".
class BackgroundBlurEditorEntry {
public:
    virtual ~BackgroundBlurEditorEntry() = default;
    virtual void setInputImage(const UIImageRef& image, const std::shared_ptr<PHAsset>& asset) = 0;
    // The editor's blur project of the picture and its inverted person mask.
    virtual void setProjectModel(const UIImageRef& image, const UIImageRef& mask) = 0;
};
