// The category tab strip: which tab is highlighted, and what a tap shows.

#include "tests/ChangeBackground/BackgroundScreenFixture.h"

#include "Platform/UIKit/UILabel.h"
#include "Src/BackgroundErase/ChangeBackground/LabelContentCollectionView.h"
#include "Src/BackgroundErase/ChangeBackground/LabelContentCollectionViewCell.h"

namespace {

// Taps category tabs by calling the strip's selection method directly, then checks both sides of
// the result: the highlight on the tab cells and the list of backgrounds the screen shows. The two
// helpers read the cells through the screen's weak view references, so a test has to open the
// screen before using them.
class TabStripTest : public BackgroundScreenFixture {
protected:
    std::shared_ptr<LabelContentCollectionViewCell> tabAt(int row) {
        auto strip = screen->labelCollectionView.lock();
        return std::dynamic_pointer_cast<LabelContentCollectionViewCell>(strip->cellForItem(IndexPath{row, 0}));
    }
    // Both signs have to agree, a visible underline and the selected text colour. A row without a
    // cell counts as not highlighted.
    bool highlighted(int row) {
        auto cell = tabAt(row);
        return cell && !cell->underLineView.lock()->isHidden() &&
               cell->labelText.lock()->textColor() == cell->selectedTextColor;
    }
};

TEST_F(TabStripTest, TheFirstTabIsHighlightedOnceTheTabsAreSet) {
    open(portrait());
    auto strip = screen->labelCollectionView.lock();
    EXPECT_EQ(strip->selectedRow, 0);
    ASSERT_EQ(strip->arrayLabelData.size(), 7u);
    EXPECT_EQ(tabAt(0)->labelText.lock()->text(), "Basic");
    EXPECT_TRUE(highlighted(0));
    EXPECT_FALSE(highlighted(1));
    EXPECT_EQ(strip->sizeForItemAt(*strip, *strip->collectionViewLayout(), IndexPath{0, 0})->width,
              strip->textWidth(0) + 16);
}

TEST_F(TabStripTest, ATapMovesTheHighlightAndShowsThatCategoryFromItsStart) {
    open(portrait());
    auto strip = screen->labelCollectionView.lock();
    // Five items make a list of seven, because two cells come before the catalogue's pictures.
    screen->metaDataModels["Galaxy"] = itemsOnDisk("Galaxy", 5);
    strip->didSelectItemAt(*strip, IndexPath{3, 0});
    settle();
    EXPECT_EQ(screen->labelName, "Galaxy");
    EXPECT_TRUE(highlighted(3));
    EXPECT_FALSE(highlighted(0));
    EXPECT_EQ(screen->displayCollectionViewMetaDataModel.size(), 7u);
    EXPECT_EQ(screen->backgroundCollectionView.lock()->contentOffset().x, 0);
    EXPECT_EQ(screen->selectedIndex, IndexPath(2, 0)) << "the picker's selection stays";

    // The highlighted tab again: the owner hears of it again and the list is rebuilt.
    screen->displayCollectionViewMetaDataModel.clear();
    strip->didSelectItemAt(*strip, IndexPath{3, 0});
    EXPECT_EQ(screen->displayCollectionViewMetaDataModel.size(), 7u);
    EXPECT_TRUE(highlighted(3));
}

}  // namespace
