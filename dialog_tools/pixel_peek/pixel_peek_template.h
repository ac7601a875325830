// pixel_peek_template.h - the control table of the pixel peek dialog
// (template 102): the image display on the left; Camera Control, Image
// Properties and Pixel Peek groups and the logo on the right.
#pragma once

#include "dialog_template.h"

namespace pixel_peek {

vexo_dlg::DialogTemplate pixelPeekTemplate();

}  // namespace pixel_peek
