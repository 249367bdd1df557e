/*
 * Decides whether a tap may choose a row: refused for a placeholder or an unfinished item, allowed
 * for a null item otherwise.
 */
#include "Src/Shell/CatalogueStrip.h"

#include "Src/Services/InternetChecker.h"
#include "Src/Shell/CustomAlertManager.h"

bool canChooseRow(bool placeholder, const MetaDataModel* item) {
    if (placeholder) {
        CustomAlertManager::showNoInternetAlert();
        return false;
    }
    if (item && !item->isProcessingFinished) {
        if (!InternetChecker::shared().isConnected()) CustomAlertManager::showNoInternetAlert();
        return false;
    }
    return true;
}
