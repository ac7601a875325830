// eventthread.h - watches a camera event that concerns all cameras (a device
// connected or removed) for the camera list.
#pragma once

#include <QThread>

#include <climits>

#include "eventobject.h"
#include "runendfence.h"

class EventThread : public QThread {
  Q_OBJECT

 public:
  // Creates both event objects at once, so that a stop() made before the
  // loop runs is kept in the stop event and ends the loop when it starts.
  EventThread(int event, QObject *parent);
  // Sets the stop event and joins the thread.
  ~EventThread() override;

  int event() const { return m_event; }
  // Joins the thread (QThread::wait) and makes what its run() did visible
  // to the caller.
  bool wait(unsigned long timeMs = ULONG_MAX);

 signals:
  void eventSignaled();

 public slots:
  // The thread body: registers the device event with the library (handle 0),
  // emits eventSignaled() for each signal until the stop event is set, then
  // unregisters. Library results are ignored.
  void run() override;
  // Sets the stop event. Any thread may call it.
  void stop();

 private:
  const int m_event;
  EventObject m_stopEvent;
  EventObject m_deviceEvent;
  RunEndFence m_runEnd;
};
