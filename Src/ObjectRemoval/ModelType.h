#pragma once
// The clone types the clone-type popup offers, case by case those of CloneStampModel.

enum class ModelType : int { classic = 0, slideBack = 1, texture = 2 };
