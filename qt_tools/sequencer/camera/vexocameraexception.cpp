// vexocameraexception.cpp - builds the message of a camera failure.
#include "vexocameraexception.h"

#include <sstream>

#include "cameraerrors.h"

// A code with no entry in cameraErrorTexts gets the fallback text, so the code itself always
// appears in the message.
VexoCameraException::VexoCameraException(int code) : m_code(code) {
  const auto entry = cameraErrorTexts.constFind(code);
  const QString text =
      entry == cameraErrorTexts.constEnd() ? QStringLiteral("Unknown Vexo error.") : *entry;
  // The message is built once here as UTF-8 text, a space and the parenthesised code, so what()
  // only hands out the stored buffer.
  std::ostringstream stream;
  stream << text.toUtf8().constData() << " (" << code << ")";
  m_message = stream.str();
}

const char *VexoCameraException::what() const noexcept {
  return m_message.c_str();
}
