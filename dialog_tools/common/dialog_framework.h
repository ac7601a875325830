// dialog_framework.h - the small dialog framework of the dialog programs, on
// Qt Widgets. Include this one header.
//
// How a program uses it:
//
//   // 1. The dialog: a template table and handlers.
//   class CMyDlg : public vexo_dlg::ToolMainDialog {   // or vexo_dlg::Dialog
//    public:
//     CMyDlg() : ToolMainDialog(myTemplate(), 119) {
//       onCommand(1001, [this] { OnAcquire(); });            // button 1001
//       onMessage(0x500, [this](uintptr_t w, intptr_t) { return OnCameraMessage(w); });
//       onMouseMove([this](Qt::MouseButtons, QPoint p) { OnMouseMove(p); });
//       onPaint([this] { OnPaint(); });
//       onDestroy([this] { CleanUp(); });
//     }
//     ~CMyDlg() override { DestroyWindow(); }   // runs onDestroy if not done yet
//    protected:
//     bool OnInitDialog() override {
//       ToolMainDialog::OnInitDialog();   // About entry and icons
//       cl_render_image(cam, id, itemWindow(1009), 2);  // a picture's VexoWindow
//       cl_enable_message(cam, 3, window());            // posts arrive as 0x500
//       return true;
//     }
//   };
//   where myTemplate() returns a DialogTemplate: caption, size in dialog units,
//   font, and rows {id, ControlKind::..., "text", kStyle... bits, x, y, w, h}.
//
//   // 2. The application object.
//   class CMyApp : public vexo_dlg::DialogApplication {
//     using DialogApplication::DialogApplication;
//     bool InitInstance() override {
//       CMyDlg dlg; setMainWindow(&dlg); dlg.DoModal(); setMainWindow(nullptr);
//       return false;   // the program ends with the dialog
//     }
//   };
//   int main(int argc, char **argv) { CMyApp app(argc, argv); return app.run(); }
//
// Also: messageBox(text, icon) with the program's name as title (tests set a
// hook with setMessageBoxHook), PostQuitMessage(code), beep(hz, ms),
// showWaitCursorUntilIdle(), loadBitmap / loadIcon / loadString from the
// program's Qt resources under :/res (see resources.h), and the shared camera
// routines CamOpenWithFirmwareNotice and CamGetMaxImageSize. CachedFieldStyle
// draws the frames of fields whose text changes often from a cache.
#pragma once

#include "about_dialog.h"
#include "cached_field_style.h"
#include "dialog.h"
#include "dialog_application.h"
#include "dialog_template.h"
#include "dialog_units.h"
#include "message_box.h"
#include "picture_control.h"
#include "resources.h"
#include "tool_main_dialog.h"
#include "tool_routines.h"
#include "user_feedback.h"
