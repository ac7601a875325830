// vexocameraexception.h - the one exception type of the camera-access code.
//
// Every failed camera-library call of the sequencer editor becomes a
// VexoCameraException whose message is the readable text of the result code
// followed by the code in parentheses, for example "Invalid camera handle (1)".
#pragma once

#include <exception>
#include <string>

class VexoCameraException : public std::exception {
 public:
  // Builds the message for `code` from cameraErrorTexts; a code without an
  // entry reads "Unknown Vexo error. (<code>)". Never touches the camera.
  explicit VexoCameraException(int code);

  // The message; valid while this exception object lives.
  const char *what() const noexcept override;
  // The library's result code (VEXO_CAMERA_NOT_PRESENT: the camera was
  // removed).
  int errorCode() const noexcept { return m_code; }

 private:
  int m_code;
  std::string m_message;
};
