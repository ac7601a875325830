// sequencering.cpp - the walk along a sequence's path.
#include "sequencering.h"

#include <QSet>

QList<SequenceRingProblem> checkSequenceRing(int startSet, const QMap<int, int> &nextOfSet) {
  QList<SequenceRingProblem> problems;
  QSet<int> reached;
  int previous = -1;
  int current = startSet;
  bool left = false;
  // Stops at the first set seen twice; e.g. for start 1 with 1→2, 2→3, 3→2, the walk reaches 1, 2,
  // 3 and then 2 again, giving LoopWithoutStart(3, 2).
  while (!reached.contains(current)) {
    reached.insert(current);
    const int next = nextOfSet.value(current, -1);
    // A next that is not a key, including -1, ends the walk as LeavesSequence.
    if (!nextOfSet.contains(next)) {
      problems.append({SequenceRingProblem::Kind::LeavesSequence, current, next});
      left = true;
      break;
    }
    previous = current;
    current = next;
  }
  if (!left && current != startSet)
    problems.append({SequenceRingProblem::Kind::LoopWithoutStart, previous, current});
  // Sets the walk never reached are listed in the map's ascending key order.
  for (auto set = nextOfSet.cbegin(); set != nextOfSet.cend(); ++set)
    if (!reached.contains(set.key()))
      problems.append({SequenceRingProblem::Kind::Unreachable, set.key(), set.value()});
  return problems;
}
