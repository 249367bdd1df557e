#pragma once
// Views the collection view reuses: supplementary views and item cells. A cell puts
// its content in contentView, above its background.

#include <string>

#include "Platform/UIKit/UIView.h"

class UICollectionReusableView : public UIView {
public:
    using UIView::UIView;
    const std::string& reuseIdentifier() const { return reuseIdentifier_; }
    void setReuseIdentifier(const std::string& identifier) { reuseIdentifier_ = identifier; }
    // Called before the collection view hands the view out again.
    virtual void prepareForReuse() {}

private:
    std::string reuseIdentifier_;
};

class UICollectionViewCell : public UICollectionReusableView {
public:
    UICollectionViewCell() : UICollectionViewCell(CGRect{}) {}
    explicit UICollectionViewCell(const CGRect& frame);

    const std::shared_ptr<UIView>& contentView() const { return contentView_; }
    bool isSelected() const { return selected_; }
    virtual void setSelected(bool selected) { selected_ = selected; }
    bool isHighlighted() const { return highlighted_; }
    virtual void setHighlighted(bool highlighted) { highlighted_ = highlighted; }


private:
    std::shared_ptr<UIView> contentView_;
    bool selected_ = false;
    bool highlighted_ = false;
};
