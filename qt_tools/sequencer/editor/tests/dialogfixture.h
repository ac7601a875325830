// dialogfixture.h - what the dialog tests share: a private simulator world
// with the dialog cameras, the camera under test, the dialog and a lookup of
// its widgets by object name. A test class derives from QObject and from
// DialogFixture<TheDialog> and calls the helpers from its own
// initTestCase(), init() and cleanup().
#pragma once

#include <QSharedPointer>
#include <QString>
#include <QTemporaryDir>
#include <QtTest>
#include <memory>

#include "dialogcameras.h"
#include "simulatorsession.h"
#include "vexocamera.h"

template <typename Dialog>
class DialogFixture {
 protected:
  // For initTestCase(): starts the simulator world and writes the cameras
  // file into a temporary directory.
  void startSimulator() {
    m_session = std::make_unique<SimulatorSession>();
    QVERIFY2(m_session->ok(), m_session->error());
    m_config = m_directory.filePath("cameras.ini");
    QVERIFY(writeDialogCameras(m_config));
  }

  // For init(): a fresh world with the dialog cameras and the bench camera
  // opened.
  void openBenchCamera() {
    QVERIFY(m_session->reset(m_config));
    m_camera = QSharedPointer<VexoCamera>::create(kBenchCamera);
    m_handle = QString::number(m_camera->handle());
  }

  // For cleanup(): the dialog goes before its camera.
  void closeDialogAndCamera() {
    m_dialog.reset();
    m_camera.reset();
  }

  void openDialog() {
    m_dialog = std::make_unique<Dialog>(m_camera, nullptr);
    m_dialog->show();
  }

  // The dialog's widget of type T named `name`; a missing one ends the test
  // program.
  template <typename T>
  T *widget(const char *name) {
    T *found = m_dialog->template findChild<T *>(QLatin1String(name));
    if (!found) qFatal("no widget %s", name);
    return found;
  }

  std::unique_ptr<SimulatorSession> m_session;
  QTemporaryDir m_directory;
  QString m_config;
  QSharedPointer<VexoCamera> m_camera;
  std::unique_ptr<Dialog> m_dialog;
  QString m_handle;  // the camera handle as the trace prints it
};
