// automation_switches.cpp - the Embedding and Automation switches.
#include "automation_switches.h"

namespace pixel_peek {

namespace {

// Index of "-name" or "/name" among the arguments after the program name, or -1.
int findSwitch(const QStringList &arguments, const QString &name) {
  for (int i = 1; i < arguments.size(); ++i) {
    const QString &argument = arguments.at(i);
    if (argument.size() == name.size() + 1 &&
        (argument.startsWith('-') || argument.startsWith('/')) && argument.midRef(1) == name)
      return i;
  }
  return -1;
}

}  // namespace

AutomationStart parseAutomationSwitches(const QStringList &arguments) {
  AutomationStart start;
  start.remaining = arguments;
  int index = findSwitch(arguments, QStringLiteral("Embedding"));
  if (index < 0) index = findSwitch(arguments, QStringLiteral("Automation"));
  if (index >= 0) {
    start.startedByClient = true;
    start.remaining.removeAt(index);
  }
  return start;
}

}  // namespace pixel_peek
