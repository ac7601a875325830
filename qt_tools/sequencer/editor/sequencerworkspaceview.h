// sequencerworkspaceview.h - the view of the set boxes: aligned top left,
// no horizontal scroll bar, and the boxes reflow whenever it is resized.
//
// Threads: GUI thread only.
#pragma once

#include <QGraphicsView>

class SequencerWorkspace;

class SequencerWorkspaceView : public QGraphicsView {
 public:
  // Creates the workspace with the view's parent as its Qt parent and shows
  // it.
  explicit SequencerWorkspaceView(QWidget *parent);

  SequencerWorkspace *workspace() const { return m_workspace; }
  // SequencerWorkspace::setSetsEnabled.
  void setWorkspaceEnabled(bool enable);

 protected:
  // Places all boxes again for the new width.
  void resizeEvent(QResizeEvent *event) override;

 private:
  SequencerWorkspace *m_workspace;
};
