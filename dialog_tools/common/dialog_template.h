// dialog_template.h - the table a dialog is built from: one row per control
// with its id, kind, text, style bits and position in dialog units.
//
// Dialog units are the layout grid of the dialog's font: one horizontal unit
// is a quarter of the font's average character width, one vertical unit an
// eighth of its height (see DialogUnits). Positions are x, y, width, height.
#pragma once

#include <cstdint>
#include <vector>

namespace vexo_dlg {

// Ids of the commands every dialog knows; a control without an id of its own
// (labels, group boxes) uses kNoId.
constexpr int IDOK = 1;
constexpr int IDCANCEL = 2;
constexpr int kNoId = -1;

enum class ControlKind {
  PushButton,         // a button that sends its id as command when clicked
  DefaultPushButton,  // the same, and Enter presses it
  AutoCheckBox,       // ticks and unticks itself, then sends its command
  AutoRadioButton,    // selects itself among the radio buttons of the dialog
  GroupBox,           // a titled frame drawn behind the controls it groups
  Label,              // static text
  Edit,               // a one-line text field
  Bitmap,             // a picture showing a bitmap resource (text = its id)
  Icon,               // a picture showing an icon resource (text = its id)
  BlackFrame          // an empty picture with a black frame
};

// Style bits; any combination that makes sense for the kind.
enum ControlStyle : uint32_t {
  kStyleNone = 0,
  kStyleDisabled = 1u << 0,  // created disabled
  kStyleHidden = 1u << 1,    // created hidden
  kStyleReadOnly = 1u << 2,  // edit: the user cannot type
  kStyleCenter = 1u << 3,    // text or image centred
  kStyleRight = 1u << 4,     // text right-aligned
  kStyleNumber = 1u << 5,    // edit: digits only
  kStyleBorder = 1u << 6,    // thin border
  kStyleSunken = 1u << 7,    // sunken edge
  kStyleNoPrefix = 1u << 8   // label: '&' is shown as it is
};
// Pictures and labels take no mouse input: movement over them reaches the
// dialog's mouse-move handler.

// Texts of a table are marked QT_TRANSLATE_NOOP(<the template's context>,
// "...") so that lupdate collects them; the dialog translates each when it
// builds the control.
struct ControlTemplate {
  int id = kNoId;
  ControlKind kind = ControlKind::Label;
  // Shown text; for Bitmap and Icon the decimal resource id ("139").
  const char *text = "";
  uint32_t style = kStyleNone;
  int x = 0, y = 0, width = 0, height = 0;  // dialog units
};

struct DialogTemplate {
  int id = 0;                      // the template's resource number, for reference
  const char *caption = "";        // window title
  const char *context = "Dialog";  // translation context of caption and texts
  int width = 0, height = 0;       // client area in dialog units
  const char *fontFamily = "MS Sans Serif";
  int fontPointSize = 8;
  bool systemMenu = true;                 // has the window menu (on Linux: the context menu)
  std::vector<ControlTemplate> controls;  // in creation and tab order
};

}  // namespace vexo_dlg
