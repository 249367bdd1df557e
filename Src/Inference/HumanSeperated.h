#pragma once
// Hands the person cut out of the current photo, and its mask, from the landing screen to
// the portrait and spiral editors.

#include "Platform/UIKit/UIImage.h"

class HumanSeperated {
public:
    static HumanSeperated& shared();

    UIImageRef humanSeperatedImage;  // transparent outside the person
    UIImageRef maskImage;            // black on the person, white elsewhere
};
