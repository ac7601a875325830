// sequencerseteventfilter.cpp - event classification for the set boxes.
#include "sequencerseteventfilter.h"

#include <QEvent>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QMouseEvent>

SequencerSetEventFilter::SequencerSetEventFilter(QObject *parent) : QObject(parent) {}

// The watched object is ignored, so every object this filter is installed on reports through the
// same signals; returning false leaves each event to its receiver.
bool SequencerSetEventFilter::eventFilter(QObject *, QEvent *event) {
  switch (event->type()) {
    // Only a release counts as a click, and buttons other than left and right emit nothing.
    case QEvent::MouseButtonRelease: {
      auto *mouse = static_cast<QMouseEvent *>(event);
      if (mouse->button() == Qt::RightButton)
        emit mouseButtonRightClicked(mouse);
      else if (mouse->button() == Qt::LeftButton)
        emit mouseButtonLeftClicked(mouse);
      break;
    }
    case QEvent::FocusIn:
      emit focusIn();
      break;
    case QEvent::FocusOut:
      emit focusOut();
      break;
    case QEvent::KeyPress:
      // Only Delete emits, and the key press still reaches its receiver.
      if (static_cast<QKeyEvent *>(event)->key() == Qt::Key_Delete) emit keyDeletePressed();
      break;
    default:
      break;
  }
  return false;  // every event goes on to its receiver
}
