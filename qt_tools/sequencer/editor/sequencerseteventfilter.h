// sequencerseteventfilter.h - turns the raw events of a set box and of its
// editor widgets into signals: mouse releases, focus in and out, Delete.
//
// Threads: GUI thread only.
#pragma once

#include <QMouseEvent>
#include <QObject>

class SequencerSetEventFilter : public QObject {
  Q_OBJECT

 public:
  explicit SequencerSetEventFilter(QObject *parent);

  // Emits the signal that matches the event; never consumes it (returns
  // false).
  bool eventFilter(QObject *watched, QEvent *event) override;

 signals:
  void keyDeletePressed();
  void mouseButtonLeftClicked(QMouseEvent *mouse);
  void mouseButtonRightClicked(QMouseEvent *mouse);
  void focusIn();
  void focusOut();
};
