#pragma once
// Free space of the volume that holds the application home, in whole MiB. Stands in for
// the shell's CommonUtils.freeDiskSpaceInMB until the model manager can link the shell.

#include <cstdint>

std::int64_t homeVolumeFreeSpaceInMB();
