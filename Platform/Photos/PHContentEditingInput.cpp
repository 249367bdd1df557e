/*
 * Decodes the picture to edit straight from its file.
 */
#include "Platform/Photos/PHContentEditingInput.h"

UIImageRef PHContentEditingInput::displaySizeImage() const {
    return UIImage::contentsOfFile(fullSizeImageURL_.path());
}
