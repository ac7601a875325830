// automation_switches.h - reads the command-line switches that mark a start by
// an automation client.
#pragma once

#include <QStringList>

namespace pixel_peek {

struct AutomationStart {
  bool startedByClient = false;
  QStringList remaining;  // the arguments without the matched switch
};

// Looks for "Embedding" and, failing that, "Automation", each introduced by
// "-" or "/" and matched with exact case, as a whole argument anywhere among
// `arguments` (the program name first, which is never a switch). The matched
// switch is removed. A switch in any other case ("-automation") is not one:
// the start counts as a start by the user.
AutomationStart parseAutomationSwitches(const QStringList &arguments);

}  // namespace pixel_peek
