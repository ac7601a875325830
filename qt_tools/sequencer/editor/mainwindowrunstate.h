// mainwindowrunstate.h - the main window's run state and the table of what
// each state enables. MainWindow::enterRunState is the one place the state
// changes; it applies the state's row to the commands.
#pragma once

enum class RunState {
  NoCamera,  // no camera open: only Open Camera
  Editing,   // a camera, no run: sets, features and files can be edited
  // The sequence runs; the trigger worker fires a frame every period.
  RunningLive,
  // The run goes on with Live off: the camera is out of sequencer mode
  // until Trigger writes the sets and switches it on.
  RunningSingleTrigger,
  // Live off, the sequence written and sequencer mode on: each Trigger
  // takes one frame with the next set.
  RunningSingleTriggerArmed,
  // The camera is out; when it comes back (power-cycled, its sequence
  // gone) the window is in Editing again.
  CameraRemoved,
};

// How a state leaves a command: off, on, or as the state before left it.
enum class CommandState { Off, On, Kept };

struct RunStateCommands {
  // Add Set, New, Load, Save, the set boxes and the property toggles.
  bool editing;
  bool openCamera;
  // Start Sequencer: enabled, and checked (it then reads "Stop Sequencer").
  bool start;
  bool startChecked;
  CommandState live;
  CommandState liveChecked;
  CommandState trigger;
  // The acquisition and image-size dialogs and the camera configuration
  // files.
  bool cameraDialogs;
  // Delete Set, while a box is selected.
  bool deleteSet;
  // A run is in progress: the recording and the set previews follow it.
  bool running;
  // The camera runs the sequence: shown frames mark their set's box, and
  // the dialogs lock what the sets control.
  bool sequencerMode;
};

// The row of `state`.
const RunStateCommands &runStateCommands(RunState state);
