// dialog.h - a dialog built from a template table, with handlers bound to
// control ids, window messages and system commands.
//
// A dialog class derives from Dialog, passes its template to the constructor,
// binds its handlers (onCommand, onMessage, ...) in its constructor and
// overrides OnInitDialog for its start-up. DoModal() builds the controls,
// runs OnInitDialog, shows the dialog modally and, when it ends, destroys it
// (onDestroy handlers). Tests call create() and show() instead and drive the
// controls; they call DestroyWindow() before deleting the dialog.
//
// Keyboard and closing follow the usual dialog rules: Enter presses the
// default push button or, when there is none, sends IDOK; Escape and the close
// box send IDCANCEL (through OnClose). IDOK and IDCANCEL run the handler bound
// to them, or else OnOK / OnCancel, which end the dialog.
//
// Linux windows have no window menu of the program's own, so the "system
// menu" of a dialog is its context menu (right mouse button on the dialog's
// background): appendSystemMenuItem() adds entries whose commands go to the
// handler bound with onSysCommand().
#pragma once

#include <QDialog>
#include <QFont>
#include <QMenu>
#include <QPointer>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <vector>

#include "dialog_template.h"
#include "dialog_units.h"
#include "vexo_api.h"

namespace vexo_dlg {

class PictureControl;

// System commands of the window menu.
constexpr uint32_t SC_MINIMIZE = 0xF020;
constexpr uint32_t SC_CLOSE = 0xF060;

class Dialog : public QDialog {
  Q_OBJECT

 public:
  using CommandHandler = std::function<void()>;
  using MessageHandler = std::function<intptr_t(uintptr_t wparam, intptr_t lparam)>;
  using SysCommandHandler = std::function<void(uint32_t command)>;
  using MouseMoveHandler = std::function<void(Qt::MouseButtons buttons, QPoint point)>;
  using PaintHandler = std::function<void()>;
  using DestroyHandler = std::function<void()>;

  explicit Dialog(DialogTemplate dialogTemplate, QWidget *parent = nullptr);
  ~Dialog() override;

  // --- Life cycle (GUI thread) ---

  // Builds the controls and runs OnInitDialog, once; does not show.
  void create();
  bool isCreated() const { return created_; }
  // Runs the dialog modally. Returns the code given to EndDialog, or -1 when
  // a quit message ended it (then the dialog is not even shown if the quit
  // was posted during OnInitDialog). The dialog is destroyed on return.
  int DoModal();
  void EndDialog(int result);
  // Runs the onDestroy handlers (once) and hides the dialog.
  void DestroyWindow();
  bool isDestroyed() const { return destroyed_; }

  // --- Controls ---

  QWidget *item(int id) const;
  template <typename T>
  T *itemAs(int id) const {
    return qobject_cast<T *>(item(id));
  }
  // The picture control with this id, or null.
  PictureControl *picture(int id) const;
  // The window struct of a picture control for the camera library, or null.
  VexoWindow *itemWindow(int id) const;
  // The dialog's own window struct: posts arrive on the GUI thread as
  // messages for the onMessage handlers; drawing into it does nothing.
  VexoWindow *window() { return &window_; }

  void setItemText(int id, const QString &text);
  QString itemText(int id) const;
  // Check boxes and radio buttons; a radio button can also be cleared.
  void checkButton(int id, bool checked);
  bool isButtonChecked(int id) const;
  void enableItem(int id, bool enabled);
  bool isItemEnabled(int id) const;
  void showItem(int id, bool visible);
  // The control's rectangle in the dialog's client coordinates, and the part
  // of it inside the control's border (its client area).
  QRect itemRect(int id) const;
  QRect itemClientRect(int id) const;
  // Shows bitmap resource `bitmapId` in a picture control.
  void setItemBitmap(int id, int bitmapId);
  // Dialog units of this dialog's font.
  const DialogUnits &units() const { return units_; }
  const DialogTemplate &dialogTemplate() const { return template_; }

  // --- Handlers ---

  // A button, check box or radio button with this id was clicked.
  void onCommand(int id, CommandHandler handler);
  // A message posted to window() (for example 0x500 from the camera library).
  void onMessage(uint32_t message, MessageHandler handler);
  // A command from the system menu; without a handler, defaultSysCommand.
  void onSysCommand(SysCommandHandler handler);
  // Mouse movement over the dialog or a control that passes it through;
  // the point is in the dialog's client coordinates.
  void onMouseMove(MouseMoveHandler handler);
  // Runs after the dialog painted its background.
  void onPaint(PaintHandler handler);
  void onDestroy(DestroyHandler handler);

  // Posts a message to this dialog; thread-safe.
  void postMessage(uint32_t message, uintptr_t wparam, intptr_t lparam);
  // Sends a command as if its control had been clicked (GUI thread).
  void sendCommand(int id);
  // Sends a system command as the system menu does (GUI thread).
  void sendSysCommand(uint32_t command);
  // What a system command does without a handler: minimise or close.
  void defaultSysCommand(uint32_t command);

  // --- System menu ---
  bool hasSystemMenu() const { return template_.systemMenu; }
  void appendSystemMenuSeparator();
  void appendSystemMenuItem(uint32_t command, const QString &text);
  QMenu *systemMenu() { return &systemMenu_; }

 protected:
  // Start-up after the controls exist; true lets the framework give the
  // focus to the first control.
  virtual bool OnInitDialog();
  virtual void OnOK();
  virtual void OnCancel();
  // The close box; by default OnCancel (through IDCANCEL).
  virtual void OnClose();

  void paintEvent(QPaintEvent *event) override;
  void keyPressEvent(QKeyEvent *event) override;
  void closeEvent(QCloseEvent *event) override;
  void contextMenuEvent(QContextMenuEvent *event) override;
  void mouseMoveEvent(QMouseEvent *event) override;
  bool event(QEvent *event) override;
  void reject() override;
  void accept() override;

 private:
  void buildControls();
  QWidget *buildControl(const ControlTemplate &control);
  void dispatchMessage(uint32_t message, uintptr_t wparam, intptr_t lparam);
  static void windowDraw(void *context, const uint8_t *bgrx, int32_t width, int32_t height,
                         int32_t pitch, int32_t mode);
  static void windowPost(void *context, uint32_t message, uintptr_t wparam, intptr_t lparam);

  DialogTemplate template_;
  QFont font_;
  DialogUnits units_;
  VexoWindow window_;
  QMenu systemMenu_;
  std::map<int, QWidget *> items_;  // controls with an id; Qt children of the dialog
  std::map<int, CommandHandler> commandHandlers_;
  std::map<uint32_t, MessageHandler> messageHandlers_;
  SysCommandHandler sysCommandHandler_;
  MouseMoveHandler mouseMoveHandler_;
  PaintHandler paintHandler_;
  std::vector<DestroyHandler> destroyHandlers_;
  bool created_ = false;
  bool destroyed_ = false;
  bool endRequested_ = false;  // EndDialog was called
  int endResult_ = 0;
};

}  // namespace vexo_dlg
