#pragma once
#include "Platform/UIKit/UITwoFingerGestureRecognizer.h"
