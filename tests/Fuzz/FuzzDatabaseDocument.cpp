// The realtime database's document and the catalogue items made from its records, as the
// catalogue reads a kind's "Assets" list.
#include "FuzzScratch.h"
#include "Platform/Cloud/Database.h"
#include "Src/Services/DoubleExpoMetaDataModel.h"
#include "Src/Services/PortraitMetaDataModel.h"
#include "Src/Services/RemoveBackgroundMetaDataModel.h"
#include "Src/Services/SpiralMetaDataModel.h"
#include "Src/Services/DataManager.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace {

// Names every kind without a default, so a compiler that warns about switches can point out a new
// one. The null at the end covers a value outside the enumeration, and the caller skips it like a
// failed make.
std::shared_ptr<MetaDataModel> makeItem(DataType type, const PropertyList::Dictionary& record) {
    switch (type) {
        case DataType::DoubleExpo: return DoubleExpoMetaDataModel::make(record);
        case DataType::Portrait: return PortraitMetaDataModel::make(record);
        case DataType::Spiral: return SpiralMetaDataModel::make(record);
        case DataType::RemoveBackground: return RemoveBackgroundMetaDataModel::make(record);
    }
    return nullptr;
}

}  // namespace

// Makes no assertions: an input fails only by crashing or tripping a sanitizer on the way from
// text to sorted items.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t count) {
    const auto& scratch = fuzz::scratchFolder();
    const std::string text(reinterpret_cast<const char*>(bytes), count);
    const auto document = parseDatabaseDocument(text, (scratch / "catalogue").string());
    if (!document) return 0;
    for (DataType type : allDataTypes) {
        // Each document is read once per kind, since the same bytes may hold a list for several.
        const DataSnapshot list(rawValue(type), databaseValueAt(*document, {rawValue(type), "Assets"}));
        DataManager::Models items;
        for (const DataSnapshot& child : list.children()) {
            // Children can be missing a value or hold something other than a dictionary; only
            // dictionaries become items.
            const auto* record = child.value() ? child.value()->dictionary() : nullptr;
            if (record == nullptr) continue;
            if (auto item = makeItem(type, *record)) {
                (void)item->isLocallyAvailableKey();
                // Only items that were made are added, so sorting never meets a null.
                items.push_back(std::move(item));
            }
        }
        DataManager::sortModels(items);
    }
    return 0;
}
