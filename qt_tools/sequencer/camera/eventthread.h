// eventthread.h - watches a camera event that concerns all cameras (a device
// connected or removed) for the camera list.
#pragma once

#include "eventobject.h"
#include "stoppablethread.h"

class EventThread : public StoppableThread {
  Q_OBJECT

 public:
  // Creates both event objects at once; stop() sets the stop event to wake
  // the loop from its wait.
  EventThread(int event, QObject *parent);
  // Stops and joins the thread.
  ~EventThread() override;

  int event() const { return m_event; }

 signals:
  // Device-event thread: a camera arrived or left; queued to GUI receivers.
  void eventSignaled();

 public slots:
  // The thread body: registers the device event with the library (handle 0),
  // emits eventSignaled() for each signal until a stop is requested, then
  // unregisters. Library results are ignored.
  void run() override;
  // Asks the loop to end (StoppableThread::stop). Any thread may call it.
  void stop() override;

 protected:
  void wakeLoop() override;

 private:
  const int m_event;
  EventObject m_stopEvent;
  EventObject m_deviceEvent;
};
