// posted_message.h - a window message posted to a dialog (from any thread),
// delivered on the dialog's GUI thread by its event loop.
#pragma once

#include <QEvent>
#include <cstdint>

namespace vexo_dlg {

class PostedMessageEvent : public QEvent {
 public:
  PostedMessageEvent(uint32_t message, uintptr_t wparam, intptr_t lparam)
      : QEvent(eventType()), message_(message), wparam_(wparam), lparam_(lparam) {}

  static QEvent::Type eventType() {
    static const QEvent::Type type = static_cast<QEvent::Type>(QEvent::registerEventType());
    return type;
  }

  uint32_t message() const { return message_; }
  uintptr_t wparam() const { return wparam_; }
  intptr_t lparam() const { return lparam_; }

 private:
  uint32_t message_;
  uintptr_t wparam_;
  intptr_t lparam_;
};

}  // namespace vexo_dlg
