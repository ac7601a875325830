// mainwindowrunstate.cpp - the table of the main window's run states.
#include "mainwindowrunstate.h"

namespace {

constexpr CommandState Off = CommandState::Off;
constexpr CommandState On = CommandState::On;
// A removal leaves Live and Trigger as the run had them; the window comes
// back into Editing when the camera does.
constexpr CommandState Kept = CommandState::Kept;

// clang-format off
constexpr RunStateCommands kTable[] = {
  //  edit   open   start  checked live liveChecked trigger dialogs delete running sequencer
  {false, true,  false, false,   Off,  Off,        Off,    false,  false, false,  false},  // NoCamera
  {true,  true,  true,  false,   Off,  Off,        Off,    true,   true,  false,  false},  // Editing
  {false, false, true,  true,    On,   On,         Off,    true,   false, true,   true },  // RunningLive
  {false, false, true,  true,    On,   Off,        On,     true,   false, true,   false},  // RunningSingleTrigger
  {false, false, true,  true,    On,   Off,        On,     true,   false, true,   true },  // RunningSingleTriggerArmed
  {false, true,  false, false,   Kept, Kept,       Kept,   false,  false, false,  false},  // CameraRemoved
};
// clang-format on

static_assert(sizeof kTable / sizeof kTable[0] == int(RunState::CameraRemoved) + 1,
              "one row per run state");

}  // namespace

const RunStateCommands &runStateCommands(RunState state) {
  return kTable[int(state)];
}
