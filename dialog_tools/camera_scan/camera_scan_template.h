// camera_scan_template.h - the control table of the main dialog (template
// 102): a 3 x 3 grid of camera cells with the logo in the ninth, and the
// Camera, Error Report, Info and Application groups beside it.
#pragma once

#include "dialog_template.h"

namespace camera_scan {

vexo_dlg::DialogTemplate cameraScanTemplate();

// The top-left corner of grid cell `cell` (0 to 8) in dialog units: column
// cell mod 3, row cell div 3.
int cellX(int cell);
int cellY(int cell);

}  // namespace camera_scan
