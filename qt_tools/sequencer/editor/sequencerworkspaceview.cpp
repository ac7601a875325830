// sequencerworkspaceview.cpp - the view of the set boxes.
#include "sequencerworkspaceview.h"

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
}

void SequencerWorkspaceView::setWorkspaceEnabled(bool enable) {
  m_workspace->setSetsEnabled(enable);
}

void SequencerWorkspaceView::resizeEvent(QResizeEvent *) {
  m_workspace->placeSets(0);
}
