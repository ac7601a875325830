// mainwindowfixture.h - what the main-window tests share: the simulator
// session started once, a fresh world for every test (default cameras, empty
// settings, a new answerer of the modal dialogs and, where a suite writes
// files, a new directory for them), the window under test and its lookups.
// A test class derives from QObject and from MainWindowFixture and calls the
// helpers from its own initTestCase(), init() and cleanup().
#pragma once

#include <QAction>
#include <QList>
#include <QTemporaryDir>
#include <QtTest>
#include <memory>
#include <string>

#include "mainwindow.h"
#include "mainwindowharness.h"
#include "programdriver.h"
#include "qtogglebutton.h"
#include "sequencerworkspace.h"
#include "simulatorsession.h"

class MainWindowFixture {
 protected:
  // For initTestCase(): starts the simulator session and checks the
  // settings directory; false when either failed, sessionError() says what.
  bool startSession() {
    m_session = std::make_unique<SimulatorSession>();
    if (!m_session->ok()) {
      m_sessionError = m_session->error();
      return false;
    }
    if (!m_settings.isValid()) {
      m_sessionError =
          "cannot create the settings directory: " + m_settings.errorString().toStdString();
      return false;
    }
    return true;
  }
  const char *sessionError() const { return m_sessionError.c_str(); }

  // For init(): the simulator back to its default cameras, empty settings
  // and a new answerer.
  void resetWorld() {
    QVERIFY(m_session->reset());
    useTemporarySettings(m_settings);
    m_answerer = std::make_unique<ModalAnswerer>();
  }

  // resetWorld() and a new directory for the files the test writes.
  void resetWorldWithFiles() {
    resetWorld();
    if (QTest::currentTestFailed()) return;
    m_files = std::make_unique<QTemporaryDir>();
    QVERIFY(m_files->isValid());
  }

  // resetWorldWithFiles() and the window under test, shown with camera 1
  // open.
  void resetWorldWithWindow() {
    resetWorldWithFiles();
    if (QTest::currentTestFailed()) return;
    m_window = makeWindow();
    QVERIFY(m_window->camera());
  }

  // For cleanup(): the window goes before the answerer, then the files.
  void endTest() {
    m_window.reset();
    m_answerer.reset();
    m_files.reset();
  }

  // A new main window, shown; its camera choice is answered with
  // `deviceId` (-1: cancelled).
  std::unique_ptr<MainWindow> makeWindow(qint64 deviceId = 1) {
    m_answerer->deviceId = deviceId;
    auto window = std::make_unique<MainWindow>();
    window->show();
    return window;
  }

  QAction *action(const char *name) const { return window_probe::action(m_window.get(), name); }
  QToggleButton *toggle(quint32 id) const { return window_probe::toggle(m_window.get(), id); }
  SequencerWorkspace *workspace() const { return window_probe::workspace(m_window.get()); }
  QList<int> markedSets() const { return window_probe::markedSets(m_window.get()); }

  // Switches features on and adds `count` set boxes whose paths form a
  // ring (the last box leads back to the first).
  void prepare(const QList<quint32> &features, int count) {
    for (quint32 id : features) toggle(id)->setChecked(true);
    for (int i = 0; i < count; ++i) action("action_addsequence")->trigger();
    window_probe::closeRing(m_window.get());
  }

  std::unique_ptr<SimulatorSession> m_session;
  std::unique_ptr<ModalAnswerer> m_answerer;
  std::unique_ptr<MainWindow> m_window;
  QTemporaryDir m_settings;
  std::unique_ptr<QTemporaryDir> m_files;

 private:
  std::string m_sessionError;
};
