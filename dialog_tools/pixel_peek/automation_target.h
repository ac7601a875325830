// automation_target.h - what an automation proxy needs of the dialog it is
// linked to: the dialog's automation proxy member.
#pragma once

class CVexoPixelPeekDlgAutoProxy;

class AutomationTarget {
 public:
  virtual ~AutomationTarget() = default;
  // The proxy that currently refers to the dialog, or null. While one is set,
  // closing the dialog only hides it.
  virtual void setAutomationProxy(CVexoPixelPeekDlgAutoProxy *proxy) = 0;
  virtual CVexoPixelPeekDlgAutoProxy *automationProxy() const = 0;
};
