// modal_loop_registry.h - the dialogs whose modal loops are running, so that
// a quit message can end them (framework internal).
#pragma once

namespace vexo_dlg {

class Dialog;

void registerModalLoop(Dialog *dialog);
void unregisterModalLoop(Dialog *dialog);
// Ends every running modal loop, the innermost first, with `result`.
void endAllModalLoops(int result);

}  // namespace vexo_dlg
