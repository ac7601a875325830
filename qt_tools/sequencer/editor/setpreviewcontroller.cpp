// setpreviewcontroller.cpp - the View menu's Set Previews, and the previews
// following the run.
#include "setpreviewcontroller.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QSettings>

#include "mainwindow.h"
#include "sequencerset.h"
#include "sequencerworkspace.h"
#include "setpreview.h"
#include "setpreviewtap.h"
#include "vexocamera.h"

const char SetPreviewController::kVisibleKey[] = "view/setPreviews";

SetPreviewController::SetPreviewController(MainWindow *window) : QObject(window), m_window(window) {
  // The capture thread only posts a wake-up; the previews are collected and
  // shown here, one batch per wake-up.
  m_tap = std::make_unique<SetPreviewTap>([this] {
    QMetaObject::invokeMethod(
        this, [this] { showFresh(); }, Qt::QueuedConnection);
  });

  m_visible = new QAction(tr("Set Previews"), this);
  m_visible->setObjectName(QStringLiteral("action_setPreviews"));
  m_visible->setCheckable(true);
  m_visible->setToolTip(tr("Show the last image of each set in its box"));
  m_visible->setChecked(QSettings().value(kVisibleKey, true).toBool());
  connect(m_visible, &QAction::toggled, this, &SetPreviewController::onVisibleToggled);

  QMenu *view = window->findChild<QMenu *>(QStringLiteral("menuView"));
  if (!view) {
    view = new QMenu(tr("View"), window);
    view->setObjectName(QStringLiteral("menuView"));
    QMenu *help = window->findChild<QMenu *>(QStringLiteral("menuHelp"));
    window->menuBar()->insertMenu(help ? help->menuAction() : nullptr, view);
  }
  view->addAction(m_visible);

  // The run as it really starts and stops, not the Start action's signal
  // (a refused Start springs back inside its own toggled signal).
  connect(window, &MainWindow::runStarted, this, [this] { onRunToggled(true); });
  connect(window, &MainWindow::runStopped, this, [this] { onRunToggled(false); });
  window->workspace()->setPreviewsVisible(m_visible->isChecked());
}

SetPreviewController::~SetPreviewController() {
  detach();
}

void SetPreviewController::onRunToggled(bool running) {
  if (!running) {
    detach();  // the boxes keep the run's last previews
    return;
  }
  // A new run: no box shows an image of an earlier one.
  m_tap->reset();
  for (SequencerSet *set : m_window->sets()) set->preview()->clear();
  if (m_visible->isChecked()) attach();
}

void SetPreviewController::onVisibleToggled(bool visible) {
  QSettings().setValue(kVisibleKey, visible);
  m_window->workspace()->setPreviewsVisible(visible);
  // Hidden previews cost the capture thread nothing.
  if (!visible)
    detach();
  else if (m_window->isRunning())
    attach();
}

void SetPreviewController::attach() {
  const QSharedPointer<VexoCamera> camera = m_window->camera();
  if (!camera || m_tappedCamera == camera) return;
  detach();
  camera->addFrameTap(m_tap.get());
  m_tappedCamera = camera;
}

void SetPreviewController::detach() {
  if (const QSharedPointer<VexoCamera> camera = m_tappedCamera.toStrongRef())
    camera->removeFrameTap(m_tap.get());
  m_tappedCamera.clear();
}

void SetPreviewController::showFresh() {
  const QMap<int, SetPreviewTap::Preview> fresh = m_tap->takeFresh();
  if (fresh.isEmpty()) return;
  for (SequencerSet *set : m_window->sets()) {
    const auto preview = fresh.constFind(int(set->number()));
    if (preview != fresh.constEnd()) set->preview()->showPreview(*preview);
  }
}
