// eventobject.h - a kernel event object for the camera event threads.
//
// The camera library signals camera events by writing to an eventfd
// descriptor handed to cl_init_event. EventObject owns one such descriptor:
// created non-signalled, set by writing, waited on with poll, reset by
// reading after a wait (auto-reset), closed by the destructor.
#pragma once

#include "vexo_api.h"

class EventObject {
 public:
  enum class WaitResult { Signalled, TimedOut, Failed, Interrupted };

  // Creates a non-signalled event; isValid() is false when the system
  // refused one.
  EventObject();
  ~EventObject();
  EventObject(const EventObject &) = delete;
  EventObject &operator=(const EventObject &) = delete;

  bool isValid() const { return m_fd >= 0; }
  // The descriptor as the camera library takes it.
  VEXO_EVENT descriptor() const { return m_fd; }

  // Signals the event. Any thread may call it.
  void set();

  // Waits up to timeoutMs for the event (a negative timeout waits without a
  // limit) and resets it when it was signalled.
  WaitResult wait(int timeoutMs);
  // The same, but also ends early (Interrupted, interrupt reset) when
  // `interrupt` is signalled; this event wins when both are.
  WaitResult wait(int timeoutMs, EventObject &interrupt);

  // Waits without a time limit until `first` or `second` is signalled and
  // resets the one reported: returns 0 for first, 1 for second, -1 for a
  // failed wait. When both are signalled, first wins.
  static int waitAny(EventObject &first, EventObject &second);

  // Closes the descriptor now (the destructor does the same).
  void close();

 private:
  void reset();
  int m_fd = -1;
};
