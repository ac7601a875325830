// pixel_peek_template.cpp - template 102 of VexoPixelPeek.
#include "pixel_peek_template.h"

#include <QtGlobal>

#include "pixel_peek_ids.h"

namespace pixel_peek {

// Builds a fresh table on each call and returns it by value.
vexo_dlg::DialogTemplate pixelPeekTemplate() {
  using namespace vexo_dlg;
  DialogTemplate t;
  t.id = IDD_VEXOPIXELPEEK_DIALOG;
  t.caption = "VexoPixelPeek";
  t.width = 712;
  t.height = 396;
  // Matches the context of every QT_TRANSLATE_NOOP caption below. The macro only marks a text for
  // extraction and leaves it as the source text here.
  t.context = "PixelPeekDialog";
  t.fontFamily = "MS Sans Serif";
  t.fontPointSize = 8;

  // Static controls pass mouse movement to the dialog, so the display area
  // (1009) needs no style of its own for the readout.
  const uint32_t readOnly = kStyleReadOnly;
  // Only the three pixel value fields start hidden. The other read-only fields show from the
  // start, and the image property fields are disabled instead of read-only.
  const uint32_t hiddenReadOnly = kStyleReadOnly | kStyleHidden;
  // Each entry gives the id, the kind, the text, the style and four placement numbers. kNoId marks
  // labels and group boxes that have no number of their own. The logo's text "129" equals
  // IDB_LOGO. The magnifier (IDC_PEEK) is a black frame inside the Pixel Peek group box, like the
  // display area. The third radio button has no text and is both hidden and disabled. The order of
  // the entries matters only where the code that reads the table depends on it.
  t.controls = {
      {IDC_DISPLAY, ControlKind::BlackFrame, "", kStyleNone, 10, 10, 500, 375},
      {IDC_LOGO, ControlKind::Bitmap, "129", kStyleBorder | kStyleSunken | kStyleCenter, 525, 335,
       175, 45},
      {IDC_PEEK, ControlKind::BlackFrame, "", kStyleNone, 595, 235, 90, 85},
      {IDC_ACQUIRE, ControlKind::PushButton, QT_TRANSLATE_NOOP("PixelPeekDialog", "&Acquire"),
       kStyleNone, 535, 20, 65, 14},
      {IDC_LOAD_PARAMETERS, ControlKind::PushButton,
       QT_TRANSLATE_NOOP("PixelPeekDialog", "&Load Parameters"), kStyleNone, 535, 40, 65, 14},
      {IDC_EXIT, ControlKind::PushButton, QT_TRANSLATE_NOOP("PixelPeekDialog", "&Exit"), kStyleNone,
       625, 20, 65, 14},
      {kNoId, ControlKind::Label, QT_TRANSLATE_NOOP("PixelPeekDialog", "Mouse position:"),
       kStyleNone, 535, 180, 55, 10},
      {IDC_POSITION_X, ControlKind::Edit, "", readOnly, 595, 180, 30, 12},
      {IDC_POSITION_Y, ControlKind::Edit, "", readOnly, 625, 180, 30, 12},
      {kNoId, ControlKind::Label, QT_TRANSLATE_NOOP("PixelPeekDialog", "Pixel value:"), kStyleNone,
       535, 195, 55, 10},
      {IDC_PIXEL_VALUE_1, ControlKind::Edit, "", hiddenReadOnly, 595, 195, 30, 12},
      {IDC_PIXEL_VALUE_2, ControlKind::Edit, "", hiddenReadOnly, 625, 195, 30, 12},
      {IDC_PIXEL_VALUE_3, ControlKind::Edit, "", hiddenReadOnly, 655, 195, 30, 12},
      {kNoId, ControlKind::GroupBox, QT_TRANSLATE_NOOP("PixelPeekDialog", "Pixel Peek"), kStyleNone,
       525, 165, 175, 160},
      {kNoId, ControlKind::GroupBox, QT_TRANSLATE_NOOP("PixelPeekDialog", "Image Properties"),
       kStyleNone, 525, 70, 175, 90},
      {kNoId, ControlKind::GroupBox, QT_TRANSLATE_NOOP("PixelPeekDialog", "Camera Control"),
       kStyleNone, 525, 5, 175, 60},
      {IDC_Y8_MONOCHROME, ControlKind::AutoRadioButton,
       QT_TRANSLATE_NOOP("PixelPeekDialog", "Y8 monochrome"), kStyleNone, 535, 85, 65, 10},
      {IDC_RGB24_COLOR, ControlKind::AutoRadioButton,
       QT_TRANSLATE_NOOP("PixelPeekDialog", "RGB24 color"), kStyleNone, 535, 95, 65, 10},
      {IDC_OTHER_COLOR_MODE, ControlKind::AutoRadioButton, "", kStyleHidden | kStyleDisabled, 535,
       105, 60, 8},
      {kNoId, ControlKind::Label, QT_TRANSLATE_NOOP("PixelPeekDialog", "Width:"), kStyleNone, 620,
       80, 40, 10},
      {kNoId, ControlKind::Label, QT_TRANSLATE_NOOP("PixelPeekDialog", "Height:"), kStyleNone, 620,
       94, 40, 10},
      {kNoId, ControlKind::Label, QT_TRANSLATE_NOOP("PixelPeekDialog", "Pitch:"), kStyleNone, 620,
       108, 40, 10},
      {kNoId, ControlKind::Label, QT_TRANSLATE_NOOP("PixelPeekDialog", "Size [kByte]:"), kStyleNone,
       620, 123, 45, 10},
      {kNoId, ControlKind::Label, QT_TRANSLATE_NOOP("PixelPeekDialog", "Bits/Pixel:"), kStyleNone,
       620, 137, 40, 10},
      {IDC_IMAGE_WIDTH, ControlKind::Edit, "", kStyleDisabled, 665, 80, 25, 12},
      {IDC_IMAGE_HEIGHT, ControlKind::Edit, "", kStyleDisabled, 665, 94, 25, 12},
      {IDC_IMAGE_PITCH, ControlKind::Edit, "", kStyleDisabled, 665, 108, 25, 12},
      {IDC_IMAGE_SIZE_KB, ControlKind::Edit, "", kStyleDisabled, 665, 122, 25, 12},
      {IDC_BITS_PER_PIXEL, ControlKind::Edit, "", kStyleDisabled, 665, 137, 25, 12},
      {kNoId, ControlKind::Label, QT_TRANSLATE_NOOP("PixelPeekDialog", "Pointer to buffer:"),
       kStyleNone, 535, 210, 55, 10},
      {kNoId, ControlKind::Label, QT_TRANSLATE_NOOP("PixelPeekDialog", "Pointer to pixel:"),
       kStyleNone, 535, 220, 55, 10},
      {IDC_BUFFER_ADDRESS, ControlKind::Edit, "", readOnly, 595, 210, 90, 12},
      {IDC_PIXEL_ADDRESS, ControlKind::Edit, "", readOnly, 595, 220, 90, 12},
      {kNoId, ControlKind::Label, QT_TRANSLATE_NOOP("PixelPeekDialog", "Pixel Peek:"), kStyleNone,
       535, 240, 55, 10},
  };
  // The dialog's identity, caption, font and controls are all set above; nothing else in the
  // returned template is filled here.
  return t;
}

}  // namespace pixel_peek
