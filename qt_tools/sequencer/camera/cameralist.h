// cameralist.h - the camera library's camera-list record as the editor
// names it: a 32-bit count followed by 112-byte entries.
#pragma once

#include "vexo_api.h"

using CameraList = VexoCameraList;
using CameraListEntry = VexoCameraListEntry;
