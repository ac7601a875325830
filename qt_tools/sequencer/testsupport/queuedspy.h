// queuedspy.h - test helper: records a signal's emissions in the test's own
// thread. The connection is queued, so a signal emitted by a worker thread is
// counted without a data race (QSignalSpy appends in the emitting thread).
#pragma once

#include <QList>
#include <QObject>
#include <QVariant>

class QueuedSpy : public QObject {
 public:
  template <typename Sender, typename Signal>
  QueuedSpy(const Sender *sender, Signal signal) {
    connect(
        sender, signal, this,
        [this](auto... arguments) {
          m_emissions.append(QVariantList{QVariant::fromValue(arguments)...});
        },
        Qt::QueuedConnection);
  }

  int count() const { return m_emissions.size(); }
  const QVariantList &at(int index) const { return m_emissions.at(index); }

 private:
  QList<QVariantList> m_emissions;  // test thread only
};
