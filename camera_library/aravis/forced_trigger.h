// forced_trigger.h - where a forced trigger in a hardware trigger mode
// stands. The forced trigger stands in for the line's edge: TriggerSource
// turns to Software until the triggered frame has arrived, then back to the
// input line. Each switch is several writes (acquisition stopped, trigger
// mode off, source, trigger mode on, acquisition started again), and any of
// them can be refused; the state says what the camera is known to hold, and
// so what the next forced trigger and the next frame must do.
#pragma once

namespace vexo_arv {

enum class ForcedTrigger {
  OnLine,      // TriggerSource is the input line, the camera as the trigger mode left it
  OnSoftware,  // a forced trigger switched TriggerSource to Software; the line is owed back
  Unsettled,   // a switch failed part way: source, trigger mode or acquisition unknown
};

enum class ForcedTriggerEvent {
  SwitchedToSoftware,  // every write of the switch to Software reached the camera
  SwitchedToLine,      // every write of the switch back to the line reached the camera
  SwitchFailed,        // a write of either switch was refused or lost
  ModeWritten,         // cl_set_trigger_mode wrote the whole trigger anew
};

// The transitions:
//
//   state \ event | SwitchedToSoftware | SwitchedToLine | SwitchFailed | ModeWritten
//   --------------+--------------------+----------------+--------------+------------
//   OnLine        | OnSoftware         | OnLine         | Unsettled    | OnLine
//   OnSoftware    | OnSoftware         | OnLine         | Unsettled    | OnLine
//   Unsettled     | OnSoftware         | OnLine         | Unsettled    | OnLine
//
// Each switch writes everything it needs, whatever the state before, so
// the event alone decides where the trigger stands; what differs is what a
// state asks for (below). Unsettled is never left by assuming: only a
// switch that went through, or the trigger mode written anew, leaves it.
constexpr ForcedTrigger nextForcedTrigger(ForcedTrigger, ForcedTriggerEvent event) {
  switch (event) {
    case ForcedTriggerEvent::SwitchedToSoftware:
      return ForcedTrigger::OnSoftware;
    case ForcedTriggerEvent::SwitchedToLine:
    case ForcedTriggerEvent::ModeWritten:
      return ForcedTrigger::OnLine;
    case ForcedTriggerEvent::SwitchFailed:
      break;
  }
  return ForcedTrigger::Unsettled;
}

// What a state asks for:
//
//   state      | before TriggerSoftware        | when the triggered frame arrived, or live stops
//   -----------+-------------------------------+------------------------------------------------
//   OnLine     | switch to Software            | nothing
//   OnSoftware | nothing                       | switch back to the line
//   Unsettled  | switch to Software once more  | switch back to the line
//
// A forced trigger in Unsettled therefore writes the whole switch again,
// camera restart included, instead of firing TriggerSoftware at a camera
// that may not listen to it: it either gets its frame or fails.
constexpr bool switchBeforeTrigger(ForcedTrigger state) {
  return state != ForcedTrigger::OnSoftware;
}
constexpr bool lineOwed(ForcedTrigger state) {
  return state != ForcedTrigger::OnLine;
}

}  // namespace vexo_arv
