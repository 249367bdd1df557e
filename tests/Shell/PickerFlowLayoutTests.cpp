// The pickers' shared flow-layout delegate, seen through the strip's laid-out cells: each row's
// own size, the section insets, and a gap left empty falling back to the layout object's own.
#include "Platform/UIKit/UICollectionViewCell.h"
#include "Src/Shell/PickerFlowLayout.h"
#include "Src/Shell/PickerLayouts.h"

#include <gtest/gtest.h>

#include <optional>

namespace {

// Rows widen by 10 points each, so a size asked once and reused would show.
class WideningPicker : public UICollectionViewDataSource, public PickerFlowLayout {
public:
    explicit WideningPicker(std::optional<CGFloat> lineSpacing) : lineSpacing_(lineSpacing) {}
    int numberOfItemsInSection(UICollectionView&, int) override { return 3; }
    std::shared_ptr<UICollectionViewCell> cellForItemAt(UICollectionView& view, const IndexPath& path) override {
        return view.dequeueReusableCell("Cell", path);
    }

protected:
    CGSize itemSize(const IndexPath& indexPath) override { return {30 + 10 * CGFloat(indexPath.item), 30}; }
    PickerSpacing pickerSpacing() const override { return {kPickerSectionInsets, lineSpacing_, 5}; }

private:
    std::optional<CGFloat> lineSpacing_;
};

TEST(PickerFlowLayoutTest, CellsTakeEachRowsSizeTheInsetsAndTheGap) {
    struct Case {
        std::optional<CGFloat> lineSpacing;
        CGFloat gap;  // the layout object's 12 when the picker leaves it empty
    };
    for (const Case& c : {Case{std::nullopt, 12}, Case{20, 20}}) {
        auto picker = std::make_shared<WideningPicker>(c.lineSpacing);
        auto strip = std::make_shared<UICollectionView>(CGRect{{0, 0}, {375, 40}}, horizontalStripLayout(12));
        strip->registerClass([] { return std::make_shared<UICollectionViewCell>(); }, "Cell");
        strip->dataSource = picker;
        strip->setDelegate(picker);
        strip->layoutIfNeeded();

        CGFloat x = 16;
        for (int item = 0; item < 3; ++item) {
            auto cell = strip->cellForItem({item, 0});
            ASSERT_TRUE(cell) << item;
            EXPECT_EQ(cell->frame().origin.x, x) << item;
            EXPECT_EQ(cell->frame().size, (CGSize{30 + 10 * CGFloat(item), 30})) << item;
            x += cell->frame().size.width + c.gap;
        }
    }
}

}  // namespace
