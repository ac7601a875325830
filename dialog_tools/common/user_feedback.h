// user_feedback.h - the small signs a dialog program gives besides its
// windows: a beep and the wait cursor.
#pragma once

#include <functional>

namespace vexo_dlg {

// Sounds a beep. Linux desktops play their bell, whose pitch and length they
// choose; the frequency and duration are passed to the hook for tests.
void beep(int frequencyHz, int durationMs);

// Receives beeps instead of the bell (tests); returns the previous hook.
using BeepHook = std::function<void(int frequencyHz, int durationMs)>;
BeepHook setBeepHook(BeepHook hook);

// Shows the wait cursor over the program's windows until the event loop is
// idle again, i.e. for as long as the GUI thread stays busy after this call.
// GUI thread only.
void showWaitCursorUntilIdle();

// True while that wait cursor is shown.
bool waitCursorShown();

}  // namespace vexo_dlg
