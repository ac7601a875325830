// sequencerset.h - one set box of the workspace: a titled group box ("Set N")
// whose form holds the rows of the set's property editors and its path
// editor. Focus inside the box selects the set and writes its values to the
// camera; hover and focus colour its border and title.
//
// Threads: GUI thread only.
#pragma once

#include <QGroupBox>
#include <QList>
#include <QMouseEvent>
#include <QSharedPointer>
#include <QtGlobal>

class QFormLayout;

class Sequencer;
class SequencerProperty;
class SequencerSetEventFilter;
class SetPreview;

class SequencerSet : public QGroupBox {
  Q_OBJECT

 public:
  // A box SequencerWorkspace::kBoxWidth pixels wide titled "Set <number>",
  // with a hidden preview row, no editors, click focus and the set-box
  // style; `sequencer` is held for the box's lifetime but never called.
  SequencerSet(QSharedPointer<Sequencer> sequencer, unsigned number, QWidget *parent);
  // Cuts the filter's connections first, so that the focus changes of the
  // widgets going down with the box reach no half-destroyed box.
  ~SequencerSet() override;

  // Attaches an editor: the path editor (identifier 255) becomes
  // pathProperty(); any other is inserted into properties() at
  // min(featureId, count). Its rows are appended to the form and shown.
  void addProperty(SequencerProperty *property);
  // Deletes the first editor with this identifier and shrinks the box; a
  // box without one is left alone.
  void removeProperty(unsigned featureId);

  unsigned number() const { return m_number; }
  // Stores the number and sets the title "Set <number>"; the editors'
  // accessible names follow.
  void setNumber(unsigned number);

  // The ring: next and previous set (the box itself in a ring of one).
  SequencerSet *next() const { return m_next; }
  SequencerSet *previous() const { return m_previous; }
  // next := n, and n's previous := this box.
  void setNext(SequencerSet *n);
  // previous := p, and p's next := this box.
  void setPrevious(SequencerSet *p);

  // The preview of the set's last image, the box's first row.
  SetPreview *preview() const { return m_preview; }
  // Shows or hides the preview row and fits the box's height to it.
  void setPreviewVisible(bool visible);

  // The number of the set this box's path leads to (its Set Next), or -1
  // when it has no path editor or no next set is chosen.
  int pathNextSet() const;
  // Shows that this box's path breaks the sequence's ring: its Set Next in
  // red with `why` as the tooltip; an empty `why` takes the mark off. The
  // user's next choice of Set Next takes it off as well.
  void showPathProblem(const QString &why);

  // The feature editors (path editor excluded) and the path editor.
  QList<SequencerProperty *> properties() const { return m_properties; }
  SequencerProperty *pathProperty() const { return m_pathProperty; }
  SequencerSetEventFilter *focusFilter() const { return m_focusFilter; }
  QSharedPointer<Sequencer> sequencer() const { return m_sequencer; }

  // Shows the hover border and the focused title as asked
  // (Sequencer::markSetActive passes both equal); repaints the box's edges
  // and title, and only when one of them changes.
  void updateStyle(bool hovered, bool focused);
  // What updateStyle last showed: the accent border and the accent title.
  bool borderHighlighted() const;
  bool titleHighlighted() const;

 signals:
  // The box gained focus (the box) or lost it (nullptr).
  void selectedEvent(SequencerSet *set);
  // The box asks to be removed.
  void deleteEvent(SequencerSet *set);

 protected slots:
  virtual void mouseButtonRightClicked(QMouseEvent *event);
  virtual void mouseButtonLeftClicked(QMouseEvent *event);
  // Writes every feature editor's value to the camera, then emits
  // selectedEvent(this).
  virtual void focusIn();
  // Emits selectedEvent(nullptr).
  virtual void focusOut();
  // Emits deleteEvent(this).
  virtual void keyDeletePressed();

 protected:
  void enterEvent(QEvent *event) override;
  void leaveEvent(QEvent *event) override;
  // Restyles when hover or focus (of the box or an editor widget) changed
  // since the last paint, then paints the group box.
  void paintEvent(QPaintEvent *event) override;

 private:
  // Names each editor for assistive tools by its set and feature ("Set 2,
  // Gain, Red"): every box holds the same labels, so the labels alone do
  // not tell a screen reader's user which box an editor belongs to.
  void nameEditors(SequencerProperty *property);
  void nameAllEditors();

  QFormLayout *m_formLayout;
  SetPreview *m_preview;
  QList<SequencerProperty *> m_properties;
  SequencerProperty *m_pathProperty = nullptr;
  // The accent border and title over the style sheet's normal look.
  void paintMarks();

  bool m_hovered = false;
  bool m_borderHighlighted = false;
  bool m_titleHighlighted = false;
  bool m_paintedFocus = false;
  bool m_paintedHover = false;
  QSharedPointer<Sequencer> m_sequencer;
  quint32 m_number;
  SequencerSet *m_previous = nullptr;
  SequencerSet *m_next = nullptr;
  SequencerSetEventFilter *m_focusFilter;
};
