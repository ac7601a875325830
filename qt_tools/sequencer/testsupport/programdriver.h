// programdriver.h - helpers for programs and tests that drive the whole main
// window against the simulator: a private simulator state and settings
// store, the camera library, waiting in the event loop and picking the
// camera in the camera dialog.
#pragma once

#include <QApplication>
#include <QByteArray>
#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QEventLoop>
#include <QPushButton>
#include <QSettings>
#include <QTableView>
#include <QTemporaryDir>
#include <QTimer>
#include <cstdio>
#include <string>

#include "vexo_api_loader.h"
#include "vexocameradialog.h"

// Runs the event loop for `ms` milliseconds.
inline void waitMs(int ms) {
  QEventLoop loop;
  QTimer::singleShot(ms, &loop, &QEventLoop::quit);
  loop.exec();
}

// Picks the first camera of the camera dialog as soon as it shows, looking
// for it every `pollMs` milliseconds.
inline void acceptCameraDialog(int pollMs, int row = 0) {
  QTimer::singleShot(pollMs, [pollMs, row] {
    auto *dialog = qobject_cast<VexoCameraDialog *>(QApplication::activeModalWidget());
    if (!dialog) return acceptCameraDialog(pollMs, row);
    dialog->tableView()->selectRow(row);
    dialog->findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Ok)->click();
  });
}

// Points the settings store at a fresh directory under the identity of the
// program.
inline void useTemporarySettings(const QTemporaryDir &directory) {
  QCoreApplication::setOrganizationName(QStringLiteral("Norvane"));
  QCoreApplication::setApplicationName(QStringLiteral("Vexo Sequencer"));
  QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, directory.path());
  QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, directory.path());
  QSettings().clear();
}

// For a program that runs the main window: a simulator state and a settings
// store of its own, in temporary directories removed when it goes. Made
// before the application object.
class PrivateProgramState {
 public:
  PrivateProgramState() {
    qputenv("VEXO_SIM_STATE", m_state.path().toLocal8Bit());
    useTemporarySettings(m_settings);
  }

 private:
  QTemporaryDir m_state;
  QTemporaryDir m_settings;
};

// Binds the camera library from its default place; false, with the reason
// on stderr, when that fails.
inline bool loadDefaultCameraLibrary() {
  std::string error;
  if (vexo::loadCameraLibrary(vexo::defaultCameraLibraryPath(), &error)) return true;
  std::fprintf(stderr, "%s\n", error.c_str());
  return false;
}
