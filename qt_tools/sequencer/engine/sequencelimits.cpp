// sequencelimits.cpp - the ranges a sequence's values must lie in, read
// from an opened camera.
#include "sequencefilecheck.h"
#include "vexocamera.h"

namespace {

constexpr int kGainMaximum = 100;  // library gain values run 0..100

}  // namespace

SequenceLimits SequenceLimits::fromCamera(VexoCamera &camera, double fps) {
  SequenceLimits limits;
  limits.exposureMinimumMs = camera.exposureMinimum();
  limits.exposureMaximumMs = camera.exposureMaximumAt(fps);
  limits.gainMinimum = 0;
  limits.gainMaximum = kGainMaximum;
  const QPoint aoiMinimum = camera.aoiOffsetMinimum(), aoiMaximum = camera.aoiOffsetMaximum();
  limits.aoiXMinimum = aoiMinimum.x();
  limits.aoiXMaximum = aoiMaximum.x();
  limits.aoiYMinimum = aoiMinimum.y();
  limits.aoiYMaximum = aoiMaximum.y();
  limits.flashDelayMinimum = camera.flashDelayMin();
  limits.flashDelayMaximum = camera.flashDelayMax();
  limits.flashDurationMinimum = camera.flashDurationMin();
  limits.flashDurationMaximum = camera.flashDurationMax();
  return limits;
}
