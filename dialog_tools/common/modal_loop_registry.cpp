// modal_loop_registry.cpp - running modal dialogs.
#include "modal_loop_registry.h"

#include <QPointer>
#include <algorithm>
#include <vector>

#include "dialog.h"

namespace vexo_dlg {

namespace {

// Running modal dialogs, outermost first; GUI thread only.
std::vector<QPointer<Dialog>> &loops() {
  // A QPointer becomes null when its dialog is deleted without being unregistered.
  static std::vector<QPointer<Dialog>> running;
  return running;
}

}  // namespace

void registerModalLoop(Dialog *dialog) {
  loops().push_back(dialog);
}

void unregisterModalLoop(Dialog *dialog) {
  auto &running = loops();
  // Removes every entry for this dialog, duplicates included.
  running.erase(std::remove(running.begin(), running.end(), QPointer<Dialog>(dialog)),
                running.end());
}

void endAllModalLoops(int result) {
  // Walks a copy, so changes to the list while dialogs end do not disturb the loop.
  const std::vector<QPointer<Dialog>> running = loops();
  // Innermost dialog first; deleted dialogs are skipped.
  for (auto it = running.rbegin(); it != running.rend(); ++it)
    if (*it) (*it)->EndDialog(result);
}

}  // namespace vexo_dlg
