// sequencerworkspaceview.h - the view of the set boxes: aligned top left,
// no horizontal scroll bar, and the boxes reflow whenever it is resized.
//
// Threads: GUI thread only.
#pragma once

#include <QGraphicsView>
#include <QString>

class SequencerWorkspace;

class SequencerWorkspaceView : public QGraphicsView {
 public:
  // Creates the workspace with the view's parent as its Qt parent and shows
  // it.
  explicit SequencerWorkspaceView(QWidget *parent);

  SequencerWorkspace *workspace() const { return m_workspace; }
  // SequencerWorkspace::setSetsEnabled.
  void setWorkspaceEnabled(bool enable);

  // The text shown, centred and wrapped, while the workspace holds no set:
  // what to do to get one.
  void setEmptyHint(const QString &text);
  QString emptyHint() const { return m_emptyHint; }
  // True while the hint is what the view shows.
  bool showsEmptyHint() const;

 protected:
  // Places all boxes again for the new width.
  void resizeEvent(QResizeEvent *event) override;
  // The scene, then the hint over an empty workspace.
  void paintEvent(QPaintEvent *event) override;

 private:
  SequencerWorkspace *m_workspace;
  QString m_emptyHint;
  bool m_paintedEmpty = false;  // the last paint showed the hint
};
