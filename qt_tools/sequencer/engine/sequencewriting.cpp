// sequencewriting.cpp - writes the editor's set boxes into the camera along
// their ring, and marks the box of the set the camera runs.
//
// Kept apart from the rest of Sequencer (target vexo_sequence_writing)
// because it walks the editor's set boxes, which in turn hold the Sequencer.
#include <stdexcept>

#include "sequencer.h"
#include "sequencerproperty.h"
#include "sequencerset.h"
#include "vexocamera.h"

namespace {

// The same trigger modes and check identifiers as the rest of Sequencer.
constexpr int kSequencerTriggerMode = VEXO_TRIGGER_LO_HI;
constexpr int kEditorTriggerMode = VEXO_TRIGGER_SOFTWARE;
constexpr quint32 kPathFeatureId = 255;

}  // namespace

void Sequencer::writeSets(const QList<SequencerSet *> &sets, bool keepCameraPaths) {
  if (sets.isEmpty()) throw std::runtime_error("There is no set in the sequence.");
  SequencerSet *q = sets.first();
  if (!q) return;

  m_camera->setTriggerMode(kSequencerTriggerMode, true);
  enableConfigurationMode(true);
  enableAllFeatures(false);

  for (int pass = 0; pass < sets.size(); ++pass) {
    setSelectedSet(static_cast<int>(q->number()));
    for (SequencerProperty *property : q->properties()) {
      if (property->featureId() == kPathFeatureId) continue;
      if (!isFeatureEnabled(property->featureId())) enableFeature(property->featureId(), true);
      property->setCameraParameters();
    }
    if (SequencerProperty *path = q->pathProperty()) {
      if (!keepCameraPaths) path->setCameraParameters();
      path->updateSettings();
    }
    saveSet();

    // On to the box numbered like q's next set; q stays when there is none.
    SequencerSet *next = q->next();
    if (next) {
      for (SequencerSet *candidate : sets) {
        if (candidate && candidate->number() == next->number()) {
          q = candidate;
          break;
        }
      }
    }
  }

  m_camera->setTriggerMode(kEditorTriggerMode, true);
  enableConfigurationMode(false);
}

void Sequencer::markSetActive(SequencerSet *set, bool active) {
  if (set) set->updateStyle(active, active);
}
