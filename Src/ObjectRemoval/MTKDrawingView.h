#pragma once
// The object-removal canvas: the picture as a texture, the mask of what goes (through a
// MaskDrawer) and the view texture the screen shows, the picture tinted red where marked.
// Strokes become pixels here: quick, brush, eraser and lasso write the mask; clone stamp
// and restore write the picture. It also carries the clone-stamp reference marker.

#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "Platform/UIKit/UIImage.h"
#include "Src/ObjectRemoval/CloneStampModel.h"
#include "Src/ObjectRemoval/ModelType.h"
#include "Src/ObjectRemoval/OperationType.h"
#include "Src/Rendering/MTKPaintingView.h"

class CloneStampDrawer;
class LassoView;
class MTLCommandBuffer;
class RestoreDrawer;
class UIGestureRecognizer;
class UIImageView;

// What the canvas asks of its owner (the canvas panel).
class LoadModelTypeDelegate {
public:
    virtual ~LoadModelTypeDelegate() = default;
    // Opens the clone-type popup next to rect, given in canvasPanelCoordinateSpace.
    virtual void showCloneTypePicker(CloneStampModel::CloneStampType type, const CGRect& rect) = 0;
    virtual void dismissMirrorAndHints() = 0;
    virtual CGFloat zoomScale() = 0;
};

class MTKDrawingView : public MTKPaintingView {
public:
    MTKDrawingView(const CGRect& frame, std::shared_ptr<MTLDevice> device);

    std::weak_ptr<UIView> canvasPanelCoordinateSpace;
    bool dontDraw = false;
    std::weak_ptr<LoadModelTypeDelegate> loadModelTypeDelegate;
    std::shared_ptr<MTLTexture> _originalTexture;
    int typeForClassic = 0;
    std::shared_ptr<MTLTexture> lassoTexture;
    std::shared_ptr<MTLTexture> temporaryTexture;
    std::shared_ptr<LassoView> lassoView;
    std::shared_ptr<CloneStampDrawer> cloneStampDrawer;
    std::shared_ptr<RestoreDrawer> restoreDrawer;
    bool isReferencePointMoving = false;
    std::shared_ptr<UIImageView> cloneStampReferenceView;
    float brushOpacity = 1.0f;
    std::shared_ptr<CloneStampModel> cloneStampModel;

    // The current tool; every change runs the tool-change rules.
    void setDrawingMode(std::optional<OperationType> mode);

    // The picture as the canvas received it, made lazily; the restore brush paints it back.
    std::shared_ptr<MTLTexture> originalTexture();

    // Overridable steps.
    virtual void resizeCloneStampReference();
    void setupCanvas() override;
    virtual void showCloneStampReference(bool show);
    virtual void setLassoBorderWidth(float width);
    virtual float lassoBorderWidth();

    // Picture and mask exchange with the editor.
    void replaceImage(const UIImageRef& picture);
    void restoreImageAndMask(const UIImageRef& picture, const UIImageRef& mask);
    // Waits for the GPU and reads (picture, mask) back.
    std::pair<UIImageRef, UIImageRef> exportImageAndMask();
    // A fresh, empty mask over the same picture.
    void clearMarks() { clearMask(); }
    // True when no brush stamp or loaded mask has reached the mask since it was made or cleared.
    bool hasNoMarks() const;

    // Strokes.
    void handlePan(UIGestureRecognizer& gesture);
    void beginStroke(const CGPoint& point);
    void continueStroke(const CGPoint& point);
    void endStroke(const CGPoint& point);
    void drawStrokeSegment(const CGPoint& point);

    // The clone-stamp reference marker.
    void handleTap(UIGestureRecognizer& gesture);
    void handleLongPress(UIGestureRecognizer& gesture);
    void setCloneStampType(ModelType type);
    void moveReferencePoint(const CGPoint& point);
    void resizeTextureBox(int handle, const CGPoint& point);
    void finishReferenceMove();

private:
    static std::string describe(const CGPoint& point);  // as the console shows points
    void refreshOverlay();
    // Tints the box alone (texture pixels), after a change of the mask there.
    void refreshOverlay(const CGRect& box);
    // The view texture changed in box: it is to be shown, and the temporary texture lags there.
    void viewTextureChanged(const CGRect& box);
    CGRect wholeTexture() const;
    // Where the stamps of a segment reach, in texture pixels.
    CGRect stampsBox(const StrokeSegment& segment, float size) const;
    // Brings the temporary texture level with the view texture, in the parts where it lags.
    void syncTemporaryTexture(const std::shared_ptr<MTLCommandBuffer>& commandBuffer);
    void clearMask();
    std::shared_ptr<MaskDrawer> makeMaskDrawer() const;
    // Segments by value: the stamp loops keep them in registers across the drawers' calls.
    void paintCloneSegment(StrokeSegment segment);
    void paintRestoreSegment(StrokeSegment segment);
    void paintMaskSegment(StrokeSegment segment);
    void continueLasso(const CGPoint& point);
    void endLasso();
    // Returns the part of the mask it merged (texture pixels); null when none.
    CGRect mergeLassoLayer(const std::shared_ptr<CALayer>& layer, const CGRect& area);
    // The picture texture made from `picture`, with its read-back when that is the picture itself.
    void loadPicture(const UIImageRef& picture);
    void prepareExport();
    static void prepareSpare(std::shared_ptr<CGImage>& spare, const MTLTexture& texture);
    // The texture's picture, read into the spare when there is one.
    static UIImageRef readBack(const std::shared_ptr<MTLTexture>& texture, std::shared_ptr<CGImage>& spare);
    void pickUpMarker(const CGPoint& point);
    bool grabsTextureBoxBorder(const CGPoint& point) const;
    void placeMarker(const CGPoint& center);
    float requiredBrushSize() const;

    CGRect temporaryStale_ = CGRect::null();  // where the temporary texture differs from it
    CGRect strokeBox_ = CGRect::null();       // what the clone or restore stroke painted so far
    // The picture texture's last read-back; a new texture or painting into it makes it stale.
    UIImageRef exportedPicture_;
    std::shared_ptr<MTLTexture> exportedPictureSource_;
    // Export pictures made ahead (with a new picture, or as a stroke starts without one): the
    // lifted finger then copies into memory already paged in, not into fresh pages.
    std::shared_ptr<CGImage> spareMask_, sparePicture_;
};
