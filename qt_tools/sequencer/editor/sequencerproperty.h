// sequencerproperty.h - the base of the property editors: a small controller
// that owns rows (a label and an input widget) which its set box shows in its
// form, takes ranges and values from the camera and writes the widget values
// back to it.
//
// Threads: GUI thread only. Camera signals that refresh an editor arrive
// queued when they were emitted in another thread.
#pragma once

#include <QList>
#include <QPair>
#include <QPointer>
#include <QSharedPointer>
#include <QString>
#include <QWidget>
#include <QtGlobal>
#include <cstddef>

#include "vexocameraexception.h"

class FeatureBuffer;
class QLabel;
class VexoCamera;

class SequencerProperty : public QWidget {
  Q_OBJECT

 public:
  using Row = QPair<QWidget *, QWidget *>;  // label, editor widget

  // The style sheet every editor widget carries (its greatest width).
  static const QString kEditorWidgetStyle;

  // Stores the shared camera and the set box's event filter; no rows yet.
  SequencerProperty(QSharedPointer<VexoCamera> camera, QObject *focusFilter, QWidget *parent);
  // Hides and deletes the label and editor widget of every row.
  ~SequencerProperty() override;

  // The editor of `featureId` (one of Properties::AoiOffsetX, AoiOffsetY,
  // Exposure, Gain, Flash, Path) built with the arguments, or nullptr when no
  // editor has that identifier or there is no camera. The caller owns it through `parent`.
  static SequencerProperty *create(quint32 featureId, QSharedPointer<VexoCamera> camera,
                                   QObject *focusFilter, QWidget *parent);

  // Display name, sequencer feature identifier and byte size of the stored
  // value: constants of each editor class.
  virtual QString name() const = 0;
  virtual quint32 featureId() const = 0;
  virtual quint64 valueSize() const = 0;
  // Reads ranges, steps and current values from the camera into the widgets.
  // A getter that fails leaves its widget as it was; nothing is thrown.
  virtual void updateSettings() = 0;
  // updateSettings(), then shows the stored value `value` (the layout of
  // Sequencer::featureValue for this feature). A null or short value is
  // ignored after the refresh.
  virtual void loadValue(QSharedPointer<FeatureBuffer> value) = 0;

  // Appends the row and installs the focus filter on both widgets; does
  // nothing when either widget is missing.
  void addRow(QWidget *label, QWidget *editor);
  // The rows in the order they were added (widgets already deleted by Qt are
  // left out).
  QList<Row> rows() const;
  QSharedPointer<VexoCamera> camera() const { return m_camera; }
  QObject *focusFilter() const { return m_focusFilter; }
  // True when the editor widget (not the label) of any row has the focus.
  bool editorHasFocus() const;

 public slots:
  // Writes the widget values to the camera. A VexoCameraException is dropped
  // silently: the camera keeps its value, the widgets keep the user's.
  virtual void setCameraParameters() = 0;

 protected:
  // The header label of an editor: its name in bold.
  static QLabel *headerLabel(const QString &text);
  // The label of a sub-row: five spaces, then the text, not bold.
  static QLabel *subLabel(const QString &text);
  // The common look of an editor widget: at most 95 pixels wide; spin boxes
  // correct to the nearest valid value.
  static void styleEditorWidget(QWidget *widget);
  // Marks an editor widget whose value the camera cannot take now (red
  // text, `why` as its tooltip), or takes the mark off (`why` empty). The
  // value itself is left alone.
  static void markOutOfRange(QWidget *widget, const QString &why);
  // The 32-bit integer or double at `offset` of a stored value; false when
  // the value is missing or too short.
  static bool readInt32(const QSharedPointer<FeatureBuffer> &value, size_t offset, int *out);
  static bool readDouble(const QSharedPointer<FeatureBuffer> &value, size_t offset, double *out);

  // Runs `read`, dropping a VexoCameraException; true when it succeeded.
  template <typename Read>
  static bool tryRead(Read read) {
    try {
      read();
      return true;
    } catch (const VexoCameraException &) {
      return false;
    }
  }

 private:
  QSharedPointer<VexoCamera> m_camera;
  QObject *m_focusFilter;
  // Guarded pointers: the set box deletes the row widgets when it goes
  // before its editors.
  QList<QPair<QPointer<QWidget>, QPointer<QWidget>>> m_rows;
};
