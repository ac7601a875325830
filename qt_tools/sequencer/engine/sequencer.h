// sequencer.h - drives the camera's sequencer mode for the editor: mode
// switching, configuration mode, set and feature selection, stored values,
// paths, reading the sequence back and sequence files.
//
// Threads: GUI thread only. Every camera failure leaves as
// VexoCameraException; later steps of the failed operation are not done.
#pragma once

#include <QList>
#include <QMap>
#include <QSharedPointer>
#include <QString>
#include <QtGlobal>
#include <cstddef>

#include "vexo_api.h"

class SequencerSet;
class VexoCamera;

// A raw value block of a feature's value size, allocated with malloc and
// released with free. Handed around in a QSharedPointer.
class FeatureBuffer {
 public:
  // Throws std::bad_alloc when the memory cannot be had.
  explicit FeatureBuffer(size_t size);
  ~FeatureBuffer();
  FeatureBuffer(const FeatureBuffer &) = delete;
  FeatureBuffer &operator=(const FeatureBuffer &) = delete;

  const char *data() const { return static_cast<const char *>(m_data); }
  char *data() { return static_cast<char *>(m_data); }
  size_t size() const { return m_size; }

 private:
  void *m_data;
  size_t m_size;
};

// Set number (ascending) -> feature id -> the set's stored value.
using SequencerSetMap = QMap<int, QMap<quint32, QSharedPointer<FeatureBuffer>>>;

class Sequencer {
 public:
  // The frame rate the editor runs a sequence at (one software trigger per
  // frame period). A set's values are valid at this rate, so the editors
  // offer the ranges it gives and the sets are written at it.
  static constexpr double kRunFramerate = 5.0;

  // Shares the camera and resets its sequence (command 6), so an opened
  // camera starts with an empty sequence. Throws when the reset fails.
  explicit Sequencer(QSharedPointer<VexoCamera> camera);

  // Switches sequencer mode (command 1). Switching on stops running live
  // video first, sets trigger mode 0x1002 and restarts live video after;
  // switching off sets trigger mode 0x1008.
  void enableSequencerMode(bool enable);
  bool isSequencerModeEnabled();
  void enableConfigurationMode(bool enable);
  // Empties the camera's sequence.
  void reset();

  // Sequence files, written and read by the camera library.
  void saveConfiguration(const QString &path);
  // Loads the file inside configuration mode. On failure configuration mode
  // stays on and the trigger mode stays 0x1002.
  void loadConfiguration(const QString &path);

  bool isFeatureEnabled(quint32 featureId);
  void setSelectedSet(int set);
  int selectedSet();
  // Stores the camera's current parameters into the selected set.
  void saveSet();
  int startSet();
  // The selected set's path record (path index 0).
  VexoSequencerPath selectedPath();
  void selectFeature(quint32 featureId);
  void enableFeature(quint32 featureId, bool enable);
  // The selected set's value of the feature, `size` bytes; the buffer is
  // owned by the returned pointer.
  QSharedPointer<FeatureBuffer> featureValue(quint32 featureId, quint64 size);
  // Every feature of sequencerFeatures switched on or off for the sequence.
  void enableAllFeatures(bool enable);
  // Ids of the features enabled for the sequence, ascending.
  QList<quint32> enabledFeatures();

  // Reads the sequence along its path from the start set, with the values of
  // the enabled features, keyed by set number. A path that does not lead
  // back to the start set within as many steps as the camera has sets ends
  // with std::runtime_error. Leaves configuration mode off. When `paths` is
  // given it receives each read set's path record, keyed like the result.
  SequencerSetMap readSets(QMap<int, VexoSequencerPath> *paths = nullptr);

  // Writes the editor's set boxes into the camera along their ring, starting
  // with the first box: per set select it, enable its features, write the
  // editors' values, the path (unless keepCameraPaths: the camera already
  // holds the paths, the path editors are only refreshed) and store it.
  // Throws std::runtime_error("There is no set in the sequence.") for an
  // empty list before any camera call; a camera failure ends the walk with
  // VexoCameraException, leaving configuration mode on and trigger mode
  // 0x1002. Defined in sequencewriting.cpp (target vexo_sequence_writing).
  void writeSets(const QList<SequencerSet *> &sets, bool keepCameraPaths);
  // Shows the box as the set the camera runs (blue border and title) or
  // clears that mark; makes no camera call.
  void markSetActive(SequencerSet *set, bool active);

 private:
  int sequencerCommand(uint32_t command, void *data, uint32_t size);
  int setCount();

  QSharedPointer<VexoCamera> m_camera;
};
