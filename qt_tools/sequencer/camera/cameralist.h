// cameralist.h - the camera library's camera-list record as the editor
// names it (a 32-bit count followed by 112-byte entries), and reading it.
#pragma once

#include <QVector>

#include "vexo_api.h"

using CameraList = VexoCameraList;
using CameraListEntry = VexoCameraListEntry;

// The connected cameras in the library's order; an empty or partial list
// when the library fails. Never throws.
QVector<CameraListEntry> readCameraList();
