// sequencering.h - the rule a sequence's path follows: from the start set,
// each set's next set leads on until the path is back at the start set,
// having passed every set of the sequence. The sequence-file check and the
// editor's Start both judge a path by it.
#pragma once

#include <QList>
#include <QMap>

struct SequenceRingProblem {
  enum class Kind {
    LeavesSequence,    // `set` leads to `next`, which is not in the sequence
    LoopWithoutStart,  // `set` leads back to `next`, closing a loop without the start set
    Unreachable,       // `set` is never reached from the start set (`next` unused)
  };
  Kind kind;
  int set;
  int next;
};

// Walks the path from `startSet` along `nextOfSet` (set number -> next set
// number) and lists what breaks the ring: at most one leaving or looping
// step (the walk ends there), then every set left unreached, in ascending
// order. An empty list is a closed ring through every set. `startSet` must
// be a key of `nextOfSet`.
QList<SequenceRingProblem> checkSequenceRing(int startSet, const QMap<int, int> &nextOfSet);
