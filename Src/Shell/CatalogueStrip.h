#pragma once
// What the catalogue content strips do alike with their items: which taps may
// choose a row, and a download whose end reaches the strip only while both still exist.

#include "Platform/UIKit/UICollectionView.h"
#include "Src/Services/MetaDataModel.h"

#include <memory>

// A placeholder row, or an item still downloading, cannot be chosen; offline, the user is told.
bool canChooseRow(bool placeholder, const MetaDataModel* item);

template <typename Strip, typename Item>
void startDownload(const std::shared_ptr<Item>& item, const std::weak_ptr<Strip>& strip, const IndexPath& indexPath,
                   void (Strip::*finished)(const std::shared_ptr<Item>&, const IndexPath&, bool)) {
    item->download();
    std::weak_ptr<Item> weakItem = item;
    item->downloadCompletion = [strip, weakItem, indexPath, finished](bool success) {
        auto owner = strip.lock();
        auto downloaded = weakItem.lock();
        if (owner && downloaded) ((*owner).*finished)(downloaded, indexPath, success);
    };
}
