// qtogglebutton.h - a check box that switches on a mouse press, turns blue
// while it is on and reports its state with a numeric identifier.
#pragma once

#include <QCheckBox>

class QToggleButton : public QCheckBox {
  Q_OBJECT

 public:
  // The style sheet while the button is on.
  static const char kCheckedStyleSheet[];

  QToggleButton(unsigned id, const QString &text, QWidget *parent = nullptr);

  quint32 id() const { return m_id; }

 signals:
  void toggle(uint id, bool checked);

 protected slots:
  // Switches the style sheet (saving the one in force when switched on and
  // restoring it when switched off), then emits toggle(id, checked).
  void toggled(bool checked);

 protected:
  // Flips the state at once; the base handling is skipped, so the release
  // does not flip it again and no clicked() is emitted.
  void mousePressEvent(QMouseEvent *event) override;

 private:
  quint32 m_id;
  QString m_savedStyleSheet;
};
