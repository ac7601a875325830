// sequencerworkspace.h - the scene of set boxes: keeps their order, dense
// numbering and ring, places them in a grid that follows the view's width,
// and reports which set has the focus.
//
// Threads: GUI thread only.
#pragma once

#include <QGraphicsScene>
#include <QList>
#include <QMap>
#include <QPointF>
#include <QSharedPointer>
#include <QtGlobal>

class FeatureBuffer;
class QGraphicsProxyWidget;
class Sequencer;
class SequencerSet;
class VexoCamera;

class SequencerWorkspace : public QGraphicsScene {
  Q_OBJECT

 public:
  // Placement grid, in pixels.
  // Room for the labels and editor widgets of a box (the trigger-source
  // list's longest entry, an exposure with its unit) without cutting them.
  static constexpr int kBoxWidth = 250;
  static constexpr int kHorizontalGap = 30;
  static constexpr int kLeftMargin = 30;
  static constexpr int kTopMargin = 35;
  static constexpr int kVerticalGap = 25;
  static constexpr int kScrollBarAllowance = 17;

  explicit SequencerWorkspace(QObject *parent);
  ~SequencerWorkspace() override;

  // A new empty box numbered by the count of sets, appended to the ring and
  // placed; the workspace's scene owns it through its proxy.
  SequencerSet *createSet(QSharedPointer<Sequencer> sequencer);
  // A new set with its path editor and one editor per identifier (in list
  // order; identifiers without an editor are skipped).
  void addSet(QSharedPointer<VexoCamera> camera, QSharedPointer<Sequencer> sequencer,
              const QList<quint32> &featureIds);
  // As addSet with the map's identifiers in ascending order, each editor
  // showing its stored value.
  void addSetWithValues(QSharedPointer<VexoCamera> camera, QSharedPointer<Sequencer> sequencer,
                        const QMap<quint32, QSharedPointer<FeatureBuffer>> &values);
  // Adds the editor of one feature to every set / removes it from every set.
  void addProperty(QSharedPointer<VexoCamera> camera, quint32 featureId);
  void removeProperty(quint32 featureId);

  // Removes the selected set; false (and no change) when none is selected.
  bool removeSelectedSet();
  bool hasSelectedSet() const { return m_selected != nullptr; }
  SequencerSet *selectedSet() const { return m_selected; }
  // The boxes in set order.
  QList<SequencerSet *> sets() const;
  // Enables or disables the boxes that exist now.
  void setSetsEnabled(bool enable);

  // Places the boxes from index `first` to the end; returns the set count.
  int placeSets(int first);
  // The grid position of the box at `index`; also sizes the scene rectangle
  // to the view's width and the rows' height.
  QPointF setPosition(int index);
  // updateSettings() of every feature editor of every set.
  void updateAllSettings();
  // Removes every box.
  void clear();

  // Shows or hides the preview row of every box, now and of boxes to come,
  // and places the boxes again (their height changes).
  void setPreviewsVisible(bool visible);
  bool previewsVisible() const { return m_previewsVisible; }

 signals:
  // Every selection change; true when a set is selected.
  void sequencerSetSelectedEvent(bool selected);

 protected slots:
  void sequencerSetSelected(SequencerSet *set);
  // Removes the set, hands the focus to its follower (or the one before),
  // renumbers, rebuilds the ring and places the boxes. A set that is not in
  // the workspace changes nothing.
  void removeSequencerSet(SequencerSet *set);

 private:
  struct Item {
    SequencerSet *set;
    QGraphicsProxyWidget *proxy;
  };

  int indexOf(const SequencerSet *set) const;
  void rebuildRing();

  QList<Item *> m_items;
  double m_itemHeight = 100.0;
  bool m_previewsVisible = false;
  SequencerSet *m_selected = nullptr;
};
