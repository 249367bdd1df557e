#pragma once
// The alert after a picked file that gives no picture.

#include <memory>

class UIAlertController;

std::shared_ptr<UIAlertController> makeUnreadablePictureAlert();
