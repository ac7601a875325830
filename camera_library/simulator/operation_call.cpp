// operation_call.cpp - the value-result flag of the running operation.
#include "operation_call.h"

#include "operations.h"

namespace vexo_sim {

namespace {
// Set by markValueResult() during one operation on this thread.
thread_local bool t_valueResult = false;
}  // namespace

void markValueResult() {
  t_valueResult = true;
}

void clearValueResult() {
  t_valueResult = false;
}

bool takeValueResult() {
  const bool marked = t_valueResult;
  t_valueResult = false;
  return marked;
}

}  // namespace vexo_sim
