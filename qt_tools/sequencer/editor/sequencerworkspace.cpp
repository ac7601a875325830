// sequencerworkspace.cpp - the scene of set boxes: creation, editors per
// feature, removal with focus hand-over, numbering, ring and placement.
#include "sequencerworkspace.h"

#include <QGraphicsProxyWidget>
#include <QGraphicsView>
#include <cmath>
#include <cstdlib>

#include "sequencer.h"
#include "sequencerproperty.h"
#include "sequencerset.h"
#include "sequencerseteventfilter.h"
#include "vexocamera.h"

SequencerWorkspace::SequencerWorkspace(QObject *parent) : QGraphicsScene(parent) {
  setSceneRect(0, 0, 200, 100);
  setSetsEnabled(true);
}

SequencerWorkspace::~SequencerWorkspace() {
  // The boxes go with the scene's items, after this object's part of the
  // scene is gone: they must not report to it any more. Only the records
  // are ours.
  for (Item *item : m_items) item->set->disconnect(this);
  // Deletes only the Item records; each box belongs to its proxy in the scene.
  qDeleteAll(m_items);
}

SequencerSet *SequencerWorkspace::createSet(QSharedPointer<Sequencer> sequencer) {
  // The number is the count before the append, so numbers stay dense from 0: with sets 0 to 2
  // present, the new box is Set 3.
  const int n = m_items.size();
  auto *set = new SequencerSet(sequencer, static_cast<unsigned>(n), nullptr);
  set->setPreviewVisible(m_previewsVisible);
  QGraphicsProxyWidget *proxy = addWidget(set);
  connect(set, &SequencerSet::selectedEvent, this, &SequencerWorkspace::sequencerSetSelected);
  connect(set, &SequencerSet::deleteEvent, this, &SequencerWorkspace::removeSequencerSet);
  // setPrevious and setNext also set the neighbours' back links: adding to sets 0 and 1 gives
  // 1.next = 2, 2.next = 0 and 0.previous = 2. A lone box becomes its own next and previous.
  if (n > 0) {
    set->setPrevious(m_items.last()->set);
    set->setNext(m_items.first()->set);
  } else {
    set->setNext(set);
  }
  m_items.append(new Item{set, proxy});
  // The box is already in m_items here, so the scene rectangle covers its row.
  proxy->setPos(setPosition(n));
  return set;
}

void SequencerWorkspace::addSet(QSharedPointer<VexoCamera> camera,
                                QSharedPointer<Sequencer> sequencer,
                                const QList<quint32> &featureIds) {
  SequencerSet *set = createSet(sequencer);
  // The path editor comes first; addProperty keeps identifier 255 apart from the feature list and
  // ignores a null editor.
  set->addProperty(SequencerProperty::create(255, camera, set->focusFilter(), set));
  for (quint32 id : featureIds)
    set->addProperty(SequencerProperty::create(id, camera, set->focusFilter(), set));
  placeSets(0);
}

void SequencerWorkspace::addSetWithValues(
    QSharedPointer<VexoCamera> camera, QSharedPointer<Sequencer> sequencer,
    const QMap<quint32, QSharedPointer<FeatureBuffer>> &values) {
  SequencerSet *set = createSet(sequencer);
  set->addProperty(SequencerProperty::create(255, camera, set->focusFilter(), set));
  for (auto it = values.cbegin(); it != values.cend(); ++it) {
    SequencerProperty *property =
        SequencerProperty::create(it.key(), camera, set->focusFilter(), set);
    // Skipping here avoids calling loadValue on a missing editor; the value is loaded after the
    // rows are in the form.
    if (!property) continue;
    set->addProperty(property);
    property->loadValue(it.value());
  }
  placeSets(0);
}

void SequencerWorkspace::addProperty(QSharedPointer<VexoCamera> camera, quint32 featureId) {
  for (Item *item : m_items)
    item->set->addProperty(
        SequencerProperty::create(featureId, camera, item->set->focusFilter(), item->set));
  placeSets(0);
}

void SequencerWorkspace::removeProperty(quint32 featureId) {
  // Sets without the feature stay as they are.
  for (Item *item : m_items) item->set->removeProperty(featureId);
  placeSets(0);
}

bool SequencerWorkspace::removeSelectedSet() {
  if (!m_selected) return false;
  removeSequencerSet(m_selected);
  return true;
}

QList<SequencerSet *> SequencerWorkspace::sets() const {
  QList<SequencerSet *> result;
  result.reserve(m_items.size());
  for (const Item *item : m_items) result.append(item->set);
  return result;
}

void SequencerWorkspace::setSetsEnabled(bool enable) {
  for (Item *item : m_items) {
    item->set->setEnabled(enable);
    item->proxy->setEnabled(enable);
  }
}

int SequencerWorkspace::placeSets(int first) {
  // A negative `first` starts at 0.
  for (int i = qMax(0, first); i < m_items.size(); ++i)
    m_items.at(i)->proxy->setPos(setPosition(i));
  return m_items.size();
}

QPointF SequencerWorkspace::setPosition(int index) {
  // Every row is given the first box's height.
  if (!m_items.isEmpty()) m_itemHeight = m_items.first()->proxy->size().height();
  const double width = sceneRect().width();
  // Columns come from the scene width, which the previous call set to the view's width. For a
  // width of 600: floor((600 - 17) / 280) = 2.
  int columns = static_cast<int>(
      std::floor((width - kScrollBarAllowance) / double(kBoxWidth + kHorizontalGap)));
  if (columns <= 0) columns = 1;
  // With 2 columns, index 3 gives row (3 + 2) / 2 - 1 = 1 and column 1, and 4 boxes make 2 rows.
  const int rowCount = (m_items.size() + columns - 1) / columns;
  const int row = (index + 1 + columns - 1) / columns - 1;
  const int column = std::abs(index - row * columns);
  const double pitch = m_itemHeight + kVerticalGap;

  const QList<QGraphicsView *> shownIn = views();
  const QRectF old = sceneRect();
  const double viewWidth = shownIn.isEmpty() ? old.width() : shownIn.first()->width();
  // The scene takes the view's width and the rows' height plus one gap.
  setSceneRect(old.x(), old.y(), viewWidth, rowCount * pitch + kVerticalGap);

  // Positions are truncated to whole pixels: column 1, row 1 gives x = 280 + 30 = 310 and y =
  // pitch + 35.
  return QPointF(static_cast<int>((kBoxWidth + kHorizontalGap) * column + kLeftMargin),
                 static_cast<int>(pitch * row + kTopMargin));
}

void SequencerWorkspace::setPreviewsVisible(bool visible) {
  m_previewsVisible = visible;
  for (Item *item : m_items) item->set->setPreviewVisible(visible);
  placeSets(0);
}

void SequencerWorkspace::updateAllSettings() {
  for (Item *item : m_items)
    for (SequencerProperty *property : item->set->properties()) property->updateSettings();
}

void SequencerWorkspace::clear() {
  // m_items is emptied before the removals, so any call that reaches the workspace while they run
  // finds no sets.
  const QList<Item *> items = m_items;
  m_items.clear();
  for (Item *item : items) {
    // Removing the proxy takes the focus from a focused box, which reports
    // selectedEvent(nullptr) on the way.
    removeItem(item->proxy);
    item->set->deleteLater();
    delete item;
  }
  // Clears a selection that the focus loss did not report.
  if (m_selected) sequencerSetSelected(nullptr);
}

void SequencerWorkspace::sequencerSetSelected(SequencerSet *set) {
  m_selected = set;
  // Emitted on every call, even when the selection is unchanged.
  emit sequencerSetSelectedEvent(set != nullptr);
}

void SequencerWorkspace::removeSequencerSet(SequencerSet *set) {
  const int i = indexOf(set);
  if (i < 0) return;  // not one of ours: nothing changes
  Item *item = m_items.at(i);
  removeItem(item->proxy);
  // This slot can be reached from the box's own deleteEvent, so deletion waits for the event loop
  // instead of destroying the sender during its signal.
  set->deleteLater();
  // Cleared before the focus moves: the neighbour's focus-in then selects it, whereas the reverse
  // order would leave no set selected.
  if (m_selected == set) sequencerSetSelected(nullptr);

  if (i + 1 < m_items.size())
    m_items.at(i + 1)->set->setFocus(Qt::OtherFocusReason);
  else if (i > 0)
    m_items.at(i - 1)->set->setFocus(Qt::OtherFocusReason);

  m_items.removeAt(i);
  delete item;
  // Only the followers change: removing Set 1 of 0 to 3 renumbers the old 2 and 3 to 1 and 2, with
  // their titles and accessible names.
  for (int k = i; k < m_items.size(); ++k) m_items.at(k)->set->setNumber(static_cast<unsigned>(k));
  rebuildRing();
  placeSets(0);
}

int SequencerWorkspace::indexOf(const SequencerSet *set) const {
  if (!set) return -1;
  for (int i = 0; i < m_items.size(); ++i)
    if (m_items.at(i)->set == set) return i;
  return -1;
}

void SequencerWorkspace::rebuildRing() {
  const int count = m_items.size();
  // The modulo wraps the last box to the first. An empty list runs no iteration, and a single box
  // becomes its own next and previous.
  for (int i = 0; i < count; ++i) m_items.at(i)->set->setNext(m_items.at((i + 1) % count)->set);
}
