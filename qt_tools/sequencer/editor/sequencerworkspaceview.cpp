// sequencerworkspaceview.cpp - the view of the set boxes.
#include "sequencerworkspaceview.h"

#include <QPaintEvent>
#include <QPainter>

#include "sequencerworkspace.h"

SequencerWorkspaceView::SequencerWorkspaceView(QWidget *parent)
    : QGraphicsView(parent),
      // The workspace lives as long as the view's parent; a view without
      // parent owns it itself.
      m_workspace(new SequencerWorkspace(parent ? static_cast<QObject *>(parent)
                                                : static_cast<QObject *>(this))) {
  setAlignment(Qt::AlignLeft | Qt::AlignTop);
  setScene(m_workspace);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  // The scene repaints only what changed in it; the hint comes and goes
  // with the first set and the last, so the whole view is painted then.
  connect(m_workspace, &QGraphicsScene::changed, this, [this] {
    if (showsEmptyHint() != m_paintedEmpty) viewport()->update();
  });
}

void SequencerWorkspaceView::setEmptyHint(const QString &text) {
  if (m_emptyHint == text) return;
  m_emptyHint = text;
  viewport()->update();
}

bool SequencerWorkspaceView::showsEmptyHint() const {
  return !m_emptyHint.isEmpty() && m_workspace->sets().isEmpty();
}

void SequencerWorkspaceView::paintEvent(QPaintEvent *event) {
  QGraphicsView::paintEvent(event);
  m_paintedEmpty = showsEmptyHint();
  if (!m_paintedEmpty) return;
  QPainter painter(viewport());
  painter.setPen(palette().color(QPalette::Disabled, QPalette::WindowText));
  painter.drawText(viewport()->rect().adjusted(24, 24, -24, -24),
                   Qt::AlignCenter | Qt::TextWordWrap, m_emptyHint);
}

void SequencerWorkspaceView::setWorkspaceEnabled(bool enable) {
  m_workspace->setSetsEnabled(enable);
}

void SequencerWorkspaceView::resizeEvent(QResizeEvent *) {
  m_workspace->placeSets(0);
}
