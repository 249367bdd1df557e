#pragma once
// What the object-removal screen tells its presenter: declared with the landing screen's
// editor entries, which this editor implements.

#include "Src/Landing/EditorEntries.h"
