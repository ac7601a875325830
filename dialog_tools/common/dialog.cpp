// dialog.cpp - template-built dialog with bound handlers.
#include "dialog.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>

#include "dialog_application.h"
#include "modal_loop_registry.h"
#include "picture_control.h"
#include "posted_message.h"
#include "resources.h"

namespace vexo_dlg {

namespace {

// Windows-style prefix processing: a single '&' marks the mnemonic and is not
// shown, "&&" shows one '&'. Labels have no mnemonics here, so the marks go.
// A template text in the installed language; as written when no catalogue
// has it (or none is installed). The empty text stays empty: translate()
// would answer it with the catalogue's header.
QString translatedText(const char *context, const char *text) {
  if (!text || !*text) return QString();
  return QCoreApplication::translate(context, text);
}

// For example, "Save && &Quit" becomes "Save & Quit"; a lone '&' at the end is dropped.
QString withoutPrefix(const QString &text) {
  QString shown;
  shown.reserve(text.size());
  for (int i = 0; i < text.size(); ++i) {
    if (text[i] == QLatin1Char('&')) {
      if (i + 1 < text.size() && text[i + 1] == QLatin1Char('&')) {
        shown += QLatin1Char('&');
        ++i;
      }
      continue;
    }
    shown += text[i];
  }
  return shown;
}

// Centre wins when both the centre and right bits are set; labels keep only the horizontal part
// and align to the top.
Qt::Alignment textAlignment(uint32_t style) {
  if (style & kStyleCenter) return Qt::AlignCenter;
  if (style & kStyleRight) return Qt::AlignRight | Qt::AlignVCenter;
  return Qt::AlignLeft | Qt::AlignVCenter;
}

// Border and sunken together give the deeper WinPanel; border alone gives a plain box.
void applyPictureFrame(PictureControl *picture, uint32_t style) {
  const bool border = style & kStyleBorder;
  const bool sunken = style & kStyleSunken;
  if (border && sunken) {
    picture->setFrameStyle(QFrame::WinPanel | QFrame::Sunken);
  } else if (sunken) {
    picture->setFrameStyle(QFrame::Panel | QFrame::Sunken);
  } else if (border) {
    picture->setFrameStyle(QFrame::Box | QFrame::Plain);
  } else {
    picture->setFrameStyle(QFrame::NoFrame);
  }
}

}  // namespace

Dialog::Dialog(DialogTemplate dialogTemplate, QWidget *parent)
    : QDialog(parent),
      template_(std::move(dialogTemplate)),
      font_(dialogFont(template_.fontFamily, template_.fontPointSize)),
      units_(font_) {
  // windowPost reaches this dialog through context; once the destructor clears context, a post
  // does nothing.
  window_.context = this;
  window_.draw = &Dialog::windowDraw;
  window_.post = &Dialog::windowPost;
  // A main dialog (no parent) is a window of its own with a task-bar entry.
  setWindowFlags((parent ? Qt::Dialog : Qt::Window) | Qt::WindowTitleHint |
                 Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
  setWindowTitle(translatedText(template_.context, template_.caption));
  setFont(font_);
  // The template's size is in dialog units, converted by units_, which is built from the dialog
  // font.
  setFixedSize(units_.toPixelsX(template_.width), units_.toPixelsY(template_.height));
}

Dialog::~Dialog() {
  // The destroy handlers belong to the derived class, which is gone by now;
  // a derived dialog that needs them calls DestroyWindow() itself.
  window_.context = nullptr;
}

// Controls are built and OnInitDialog runs only once, however often create or DoModal is called.
void Dialog::create() {
  if (created_) return;
  created_ = true;
  buildControls();
  // Whatever OnInitDialog answers, Qt gives the focus to the first control
  // that takes it when the dialog is shown.
  OnInitDialog();
}

int Dialog::DoModal() {
  create();
  int result = -1;
  // An EndDialog called before the loop (for example from OnInitDialog) returns its result without
  // showing the dialog; a posted quit or an earlier DestroyWindow returns -1.
  if (endRequested_) {
    result = endResult_;
  } else if (!quitMessagePosted() && !destroyed_) {
    registerModalLoop(this);
    const int loopResult = exec();
    unregisterModalLoop(this);
    // The EndDialog result comes first; exec's own result counts only when the loop ended without
    // EndDialog.
    result = endRequested_ ? endResult_ : loopResult;
  }
  DestroyWindow();
  return result;
}

void Dialog::EndDialog(int result) {
  // The flag is set before done, so a DoModal that has not reached exec yet returns this result
  // without running a loop.
  endRequested_ = true;
  endResult_ = result;
  QDialog::done(result);
}

void Dialog::DestroyWindow() {
  // Destroy handlers run at most once; the dialog is only hidden, not deleted.
  if (destroyed_) return;
  destroyed_ = true;
  hide();
  for (const DestroyHandler &handler : destroyHandlers_) handler();
}

bool Dialog::OnInitDialog() {
  return true;
}

void Dialog::OnOK() {
  EndDialog(IDOK);
}

void Dialog::OnCancel() {
  EndDialog(IDCANCEL);
}

void Dialog::OnClose() {
  // Closing from the title bar takes the same IDCANCEL path as a Cancel button, so a registered
  // handler can refuse.
  sendCommand(IDCANCEL);
}

// ---------------------------------------------------------------------------
// Controls

void Dialog::buildControls() {
  std::vector<QGroupBox *> groupBoxes;
  for (const ControlTemplate &control : template_.controls) {
    QWidget *widget = buildControl(control);
    if (auto *box = qobject_cast<QGroupBox *>(widget)) groupBoxes.push_back(box);
    // kNoId controls cannot be reached through item(); if two controls share an id, the later
    // widget replaces the earlier.
    if (control.id != kNoId) items_[control.id] = widget;
  }
  // Group boxes are drawn behind the controls they frame.
  for (auto it = groupBoxes.rbegin(); it != groupBoxes.rend(); ++it) (*it)->lower();
}

QWidget *Dialog::buildControl(const ControlTemplate &control) {
  const bool showsImage = control.kind == ControlKind::Bitmap || control.kind == ControlKind::Icon;
  // For bitmaps and icons the text is a resource number, so it is not translated.
  const QString text = showsImage ? QString::fromLocal8Bit(control.text)
                                  : translatedText(template_.context, control.text);
  const uint32_t style = control.style;
  const int id = control.id;
  QWidget *widget = nullptr;
  QAbstractButton *button = nullptr;
  switch (control.kind) {
    case ControlKind::PushButton:
    case ControlKind::DefaultPushButton: {
      auto *push = new QPushButton(text, this);
      // Enter is handled by the dialog (keyPressEvent), not by Qt's
      // auto-default buttons, which would make the first button the default.
      push->setAutoDefault(false);
      if (control.kind == ControlKind::DefaultPushButton) push->setDefault(true);
      button = push;
      break;
    }
    case ControlKind::AutoCheckBox:
      button = new QCheckBox(text, this);
      break;
    case ControlKind::AutoRadioButton:
      button = new QRadioButton(text, this);
      break;
    case ControlKind::GroupBox: {
      auto *box = new QGroupBox(withoutPrefix(text), this);
      box->setAttribute(Qt::WA_TransparentForMouseEvents);
      widget = box;
      break;
    }
    case ControlKind::Label: {
      auto *label = new QLabel((style & kStyleNoPrefix) ? text : withoutPrefix(text), this);
      label->setTextFormat(Qt::PlainText);
      label->setAttribute(Qt::WA_TransparentForMouseEvents);
      label->setAlignment((textAlignment(style) & Qt::AlignHorizontal_Mask) | Qt::AlignTop);
      widget = label;
      break;
    }
    case ControlKind::Edit: {
      auto *edit = new QLineEdit(text, this);
      edit->setReadOnly(style & kStyleReadOnly);
      edit->setAlignment(textAlignment(style));
      if (style & kStyleNumber)
        edit->setValidator(
            new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), edit));
      if (style & kStyleReadOnly) {
        // Read-only fields look like the dialog's background, not like input.
        QPalette palette = edit->palette();
        palette.setBrush(QPalette::Base, palette.window());
        edit->setPalette(palette);
      }
      widget = edit;
      break;
    }
    case ControlKind::Bitmap:
    case ControlKind::Icon:
    case ControlKind::BlackFrame: {
      auto *picture = new PictureControl(this);
      picture->setMessageTarget(this);
      // Static controls take no mouse input: the dialog gets it.
      picture->setAttribute(Qt::WA_TransparentForMouseEvents);
      applyPictureFrame(picture, style);
      if (control.kind == ControlKind::Bitmap) {
        // toInt gives 0 for text that is not a number.
        picture->setBitmap(loadBitmap(text.toInt()));
      } else if (control.kind == ControlKind::Icon) {
        picture->setBitmap(loadIcon(text.toInt()).pixmap(32, 32));
      } else {
        // A black frame is always a plain box, whatever applyPictureFrame chose, drawn in black.
        picture->setFrameStyle(QFrame::Box | QFrame::Plain);
        QPalette palette = picture->palette();
        palette.setColor(QPalette::WindowText, Qt::black);
        picture->setPalette(palette);
      }
      widget = picture;
      break;
    }
  }
  if (button) {
    // Buttons without an id are not connected, so clicking them does nothing.
    if (id != kNoId)
      connect(button, &QAbstractButton::clicked, this, [this, id] { sendCommand(id); });
    widget = button;
  }
  QRect geometry = units_.toPixels(control.x, control.y, control.width, control.height);
  // Icons are drawn at 32 x 32, so their template size is ignored.
  if (control.kind == ControlKind::Icon) geometry.setSize(QSize(32, 32));  // icons take their size
  widget->setGeometry(geometry);
  if (style & kStyleDisabled) widget->setEnabled(false);
  if (style & kStyleHidden) widget->hide();
  return widget;
}

QWidget *Dialog::item(int id) const {
  auto it = items_.find(id);
  return it == items_.end() ? nullptr : it->second;
}

PictureControl *Dialog::picture(int id) const {
  return qobject_cast<PictureControl *>(item(id));
}

VexoWindow *Dialog::itemWindow(int id) const {
  PictureControl *control = picture(id);
  return control ? control->window() : nullptr;
}

void Dialog::setItemText(int id, const QString &text) {
  QWidget *widget = item(id);
  if (auto *edit = qobject_cast<QLineEdit *>(widget)) {
    // The same text again changes nothing on the screen, and a repaint of a
    // field costs tens of microseconds (a readout updates fields at every
    // mouse move).
    if (edit->text() == text && edit->cursorPosition() == 0) return;
    edit->setText(text);
    edit->setCursorPosition(0);  // show the start of a text that does not fit
  } else if (auto *label = qobject_cast<QLabel *>(widget)) {
    label->setText(text);
  } else if (auto *button = qobject_cast<QAbstractButton *>(widget)) {
    button->setText(text);
  } else if (auto *box = qobject_cast<QGroupBox *>(widget)) {
    box->setTitle(text);
  }
}

QString Dialog::itemText(int id) const {
  QWidget *widget = item(id);
  if (auto *edit = qobject_cast<QLineEdit *>(widget)) return edit->text();
  if (auto *label = qobject_cast<QLabel *>(widget)) return label->text();
  if (auto *button = qobject_cast<QAbstractButton *>(widget)) return button->text();
  if (auto *box = qobject_cast<QGroupBox *>(widget)) return box->title();
  return QString();
}

void Dialog::checkButton(int id, bool checked) {
  auto *button = qobject_cast<QAbstractButton *>(item(id));
  if (!button) return;
  // Only a cleared auto-exclusive button needs exclusivity switched off; setting a check goes the
  // plain way below.
  if (!checked && button->autoExclusive()) {
    // Qt keeps one radio button of a group selected; a dialog may clear it.
    button->setAutoExclusive(false);
    button->setChecked(false);
    button->setAutoExclusive(true);
    return;
  }
  button->setChecked(checked);
}

bool Dialog::isButtonChecked(int id) const {
  auto *button = qobject_cast<QAbstractButton *>(item(id));
  return button && button->isChecked();
}

void Dialog::enableItem(int id, bool enabled) {
  if (QWidget *widget = item(id)) widget->setEnabled(enabled);
}

bool Dialog::isItemEnabled(int id) const {
  QWidget *widget = item(id);
  return widget && widget->isEnabled();
}

void Dialog::showItem(int id, bool visible) {
  if (QWidget *widget = item(id)) widget->setVisible(visible);
}

QRect Dialog::itemRect(int id) const {
  QWidget *widget = item(id);
  return widget ? widget->geometry() : QRect();
}

QRect Dialog::itemClientRect(int id) const {
  QWidget *widget = item(id);
  if (!widget) return QRect();
  // For frames the contents rect leaves out the frame's width; either rect is moved into dialog
  // coordinates.
  const QRect contents = qobject_cast<QFrame *>(widget)
                             ? static_cast<QFrame *>(widget)->contentsRect()
                             : widget->rect();
  return contents.translated(widget->pos());
}

void Dialog::setItemBitmap(int id, int bitmapId) {
  if (PictureControl *control = picture(id)) control->setBitmap(loadBitmap(bitmapId));
}

// ---------------------------------------------------------------------------
// Handlers

void Dialog::onCommand(int id, CommandHandler handler) {
  // Registering again for the same id replaces the handler, while onDestroy appends to its list.
  commandHandlers_[id] = std::move(handler);
}

void Dialog::onMessage(uint32_t message, MessageHandler handler) {
  messageHandlers_[message] = std::move(handler);
}

void Dialog::onSysCommand(SysCommandHandler handler) {
  sysCommandHandler_ = std::move(handler);
}

void Dialog::onMouseMove(MouseMoveHandler handler) {
  mouseMoveHandler_ = std::move(handler);
  // Mouse tracking is on only while a handler is set, so moves with no button pressed reach
  // mouseMoveEvent; clearing the handler turns it off.
  setMouseTracking(static_cast<bool>(mouseMoveHandler_));
}

void Dialog::onPaint(PaintHandler handler) {
  paintHandler_ = std::move(handler);
}

void Dialog::onDestroy(DestroyHandler handler) {
  destroyHandlers_.push_back(std::move(handler));
}

void Dialog::postMessage(uint32_t message, uintptr_t wparam, intptr_t lparam) {
  // The event is delivered later by the event loop and goes through event() to dispatchMessage;
  // messages with no handler are dropped there.
  QCoreApplication::postEvent(this, new PostedMessageEvent(message, wparam, lparam));
}

void Dialog::sendCommand(int id) {
  // A registered, non-empty handler comes first; IDOK and IDCANCEL then fall back to OnOK and
  // OnCancel, and any other id is ignored.
  auto it = commandHandlers_.find(id);
  if (it != commandHandlers_.end() && it->second) {
    it->second();
  } else if (id == IDOK) {
    OnOK();
  } else if (id == IDCANCEL) {
    OnCancel();
  }
}

void Dialog::sendSysCommand(uint32_t command) {
  if (sysCommandHandler_) {
    sysCommandHandler_(command);
  } else {
    defaultSysCommand(command);
  }
}

void Dialog::defaultSysCommand(uint32_t command) {
  // The low four bits are masked off, so a command that differs from SC_CLOSE only there still
  // closes.
  switch (command & 0xFFF0) {
    case SC_MINIMIZE:
      showMinimized();
      break;
    case SC_CLOSE:
      // close() raises closeEvent, which routes a visible dialog to OnClose and so to IDCANCEL.
      close();
      break;
    default:
      break;
  }
}

void Dialog::appendSystemMenuSeparator() {
  systemMenu_.addSeparator();
}

void Dialog::appendSystemMenuItem(uint32_t command, const QString &text) {
  QAction *action = systemMenu_.addAction(text);
  connect(action, &QAction::triggered, this, [this, command] { sendSysCommand(command); });
}

void Dialog::dispatchMessage(uint32_t message, uintptr_t wparam, intptr_t lparam) {
  auto it = messageHandlers_.find(message);
  if (it != messageHandlers_.end() && it->second) it->second(wparam, lparam);
}

void Dialog::windowDraw(void *, const uint8_t *, int32_t, int32_t, int32_t, int32_t) {}

void Dialog::windowPost(void *context, uint32_t message, uintptr_t wparam, intptr_t lparam) {
  if (auto *self = static_cast<Dialog *>(context)) self->postMessage(message, wparam, lparam);
}

// ---------------------------------------------------------------------------
// Qt events

void Dialog::paintEvent(QPaintEvent *event) {
  QDialog::paintEvent(event);
  if (paintHandler_) paintHandler_();
}

void Dialog::keyPressEvent(QKeyEvent *event) {
  // The keypad modifier is ignored, so the number pad's Enter counts as plain.
  const bool plain = (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
  if (plain && (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)) {
    // A push button with the focus takes Enter, then the default button, and
    // without one the dialog's OK command.
    if (auto *focused = qobject_cast<QPushButton *>(focusWidget())) {
      if (focused->isEnabled() && focused->isVisible()) {
        focused->click();
        return;
      }
    }
    // The first visible default button takes Enter; if it is disabled, Enter is swallowed without
    // falling back to IDOK.
    for (QPushButton *button : findChildren<QPushButton *>()) {
      if (button->isDefault() && button->isVisible()) {
        if (button->isEnabled()) button->click();
        return;
      }
    }
    sendCommand(IDOK);
    return;
  }
  if (plain && event->key() == Qt::Key_Escape) {
    sendCommand(IDCANCEL);
    return;
  }
  QDialog::keyPressEvent(event);
}

void Dialog::closeEvent(QCloseEvent *event) {
  // A hidden or destroyed dialog closes at once; a visible one refuses and leaves it to OnClose,
  // which ends the dialog only through a command.
  if (!isVisible() || destroyed_) {
    event->accept();
    return;
  }
  event->ignore();
  OnClose();
}

void Dialog::contextMenuEvent(QContextMenuEvent *event) {
  // The system menu serves as the context menu only when the dialog has one with items appended.
  if (!hasSystemMenu() || systemMenu_.isEmpty()) {
    QDialog::contextMenuEvent(event);
    return;
  }
  systemMenu_.exec(event->globalPos());
}

void Dialog::mouseMoveEvent(QMouseEvent *event) {
  QDialog::mouseMoveEvent(event);
  if (mouseMoveHandler_) {
    mouseMoveHandler_(event->buttons(), event->pos());
    // The event is accepted only when a handler took it, so otherwise it still goes to the parent.
    event->accept();
  }
}

bool Dialog::event(QEvent *event) {
  if (event->type() == PostedMessageEvent::eventType()) {
    auto *posted = static_cast<PostedMessageEvent *>(event);
    dispatchMessage(posted->message(), posted->wparam(), posted->lparam());
    return true;
  }
  return QDialog::event(event);
}

void Dialog::reject() {
  // Qt's own reject and accept paths are routed through commands, so handlers can override them;
  // the defaults end the dialog through EndDialog and QDialog::done, not back through these
  // overrides.
  sendCommand(IDCANCEL);
}

void Dialog::accept() {
  sendCommand(IDOK);
}

}  // namespace vexo_dlg
