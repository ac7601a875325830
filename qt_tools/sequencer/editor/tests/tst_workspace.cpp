// tst_workspace.cpp - the workspace of set boxes in a shown view: placement
// grid, dense numbering and ring, removal with focus hand-over, selection by
// focus writing the set to the simulated camera, editor order, styles, and a
// camera that is gone while sets are built and selected.
#include <QAccessible>
#include <QApplication>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QGraphicsProxyWidget>
#include <QLabel>
#include <QPointer>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QtTest>
#include <cstring>
#include <memory>

#include "cameratraffic.h"
#include "sequencer.h"
#include "sequencerfeatures.h"
#include "sequencerproperty.h"
#include "sequencerset.h"
#include "sequencerseteventfilter.h"
#include "sequencerworkspace.h"
#include "sequencerworkspaceview.h"
#include "simulatorsession.h"
#include "styles.h"
#include "vexocamera.h"

VEXO_DEFINE_MANUAL_CLOCK;

namespace {

constexpr int kCamera = 1;
constexpr int kFocusTimeoutMs = 10000;

QPointF positionOf(SequencerSet *set) {
  return set->graphicsProxyWidget()->pos();
}

// The header labels of a box's form (sub-row labels start with blanks).
QStringList formHeaders(SequencerSet *set) {
  QStringList texts;
  auto *form = qobject_cast<QFormLayout *>(set->layout());
  for (int row = 0; form && row < form->rowCount(); ++row) {
    QLayoutItem *item = form->itemAt(row, QFormLayout::LabelRole);
    auto *label = item ? qobject_cast<QLabel *>(item->widget()) : nullptr;
    if (label && !label->text().startsWith(' ')) texts << label->text();
  }
  return texts;
}

// The scene's items without parent item: the proxies of the boxes.
int topLevelItems(QGraphicsScene *scene) {
  int count = 0;
  for (QGraphicsItem *item : scene->items())
    if (!item->parentItem()) ++count;
  return count;
}

QList<quint32> featureIds(SequencerSet *set) {
  QList<quint32> ids;
  for (SequencerProperty *property : set->properties()) ids << property->featureId();
  return ids;
}

}  // namespace

class TestWorkspace : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase();
  void init();
  void cleanup();

  void firstSetAndRing();
  void columnsFollowTheViewWidth_data();
  void columnsFollowTheViewWidth();
  void fiveSetsInTwoColumns();
  void removalRenumbersAndHandsOverFocus_data();
  void removalRenumbersAndHandsOverFocus();
  void removalOfAForeignSetChangesNothing();
  void focusSelectsAndWritesTheSet();
  void editorsByIdentifierRowsByArrival();
  void placementFollowsGrowingBoxes();
  void removingAFeature();
  void enablingAffectsExistingSets();
  void hoverAndFocusStyles();
  void markRepolishesTheBoxAlone();
  void clearRemovesEverySet();
  void setsWithValues();
  void cameraGoneWhileBuildingAndSelecting();
  void editorsAreNamedBySetAndFeature();

 private:
  void show(int width);
  void addSets(int count, const QList<quint32> &features = {});
  void focus(SequencerSet *set);

  std::unique_ptr<SimulatorSession> m_session;
  QSharedPointer<VexoCamera> m_camera;
  QSharedPointer<Sequencer> m_sequencer;
  std::unique_ptr<QWidget> m_window;
  SequencerWorkspaceView *m_view = nullptr;
  SequencerWorkspace *m_workspace = nullptr;
};

void TestWorkspace::initTestCase() {
  // The offscreen platform says it cannot pass size hints on whenever an
  // embedded box adjusts its size; nothing to see for these tests.
  static QtMessageHandler previous = nullptr;
  previous = qInstallMessageHandler(
      [](QtMsgType type, const QMessageLogContext &context, const QString &message) {
        if (!message.contains(QLatin1String("propagateSizeHints")))
          previous(type, context, message);
      });
  m_session = std::make_unique<SimulatorSession>();
  if (!m_session->ok()) QFAIL(m_session->error());
}

void TestWorkspace::init() {
  QVERIFY(m_session->reset());
  m_camera.reset(new VexoCamera(kCamera));
  m_sequencer.reset(new Sequencer(m_camera));
  m_window = std::make_unique<QWidget>();
  m_view = new SequencerWorkspaceView(m_window.get());
  m_workspace = m_view->workspace();
  QCOMPARE(m_workspace->parent(), m_window.get());
  QCOMPARE(m_view->scene(), m_workspace);
  QCOMPARE(m_view->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
  QCOMPARE(m_workspace->sceneRect(), QRectF(0, 0, 200, 100));
}

void TestWorkspace::cleanup() {
  m_window.reset();
  m_sequencer.reset();
  m_camera.reset();
}

void TestWorkspace::show(int width) {
  m_window->resize(width, 700);
  m_view->setGeometry(0, 0, width, 700);
  m_window->show();
  QApplication::setActiveWindow(m_window.get());
  QVERIFY(QTest::qWaitForWindowActive(m_window.get()));
  QCOMPARE(m_view->width(), width);
}

void TestWorkspace::addSets(int count, const QList<quint32> &features) {
  for (int i = 0; i < count; ++i) m_workspace->addSet(m_camera, m_sequencer, features);
}

void TestWorkspace::focus(SequencerSet *set) {
  set->setFocus(Qt::MouseFocusReason);
  QTRY_COMPARE_WITH_TIMEOUT(m_workspace->selectedSet(), set, kFocusTimeoutMs);
}

void TestWorkspace::firstSetAndRing() {
  show(800);
  addSets(1);
  SequencerSet *first = m_workspace->sets().first();
  QCOMPARE(first->title(), QStringLiteral("Set 0"));
  QCOMPARE(first->objectName(), QStringLiteral("SequencerSet"));
  QCOMPARE(positionOf(first), QPointF(30, 35));
  QCOMPARE(first->next(), first);
  QCOMPARE(first->previous(), first);
  QVERIFY(first->pathProperty());
  QVERIFY(first->properties().isEmpty());

  addSets(2);
  const QList<SequencerSet *> sets = m_workspace->sets();
  for (int i = 0; i < 3; ++i) {
    QCOMPARE(sets[i]->number(), unsigned(i));
    QCOMPARE(sets[i]->next(), sets[(i + 1) % 3]);
    QCOMPARE(sets[(i + 1) % 3]->previous(), sets[i]);
  }
}

void TestWorkspace::columnsFollowTheViewWidth_data() {
  QTest::addColumn<int>("width");
  QTest::addColumn<int>("columns");
  // A column takes a box and a gap; the view keeps room for a scroll bar.
  const int column = SequencerWorkspace::kBoxWidth + SequencerWorkspace::kHorizontalGap;
  const int room = SequencerWorkspace::kScrollBarAllowance;
  QTest::newRow("one column, a pixel short of two") << 2 * column + room - 1 << 1;
  QTest::newRow("two columns") << 2 * column + room << 2;
  QTest::newRow("two columns, a pixel short of three") << 3 * column + room - 1 << 2;
  QTest::newRow("three columns") << 3 * column + room << 3;
}

void TestWorkspace::columnsFollowTheViewWidth() {
  QFETCH(int, width);
  QFETCH(int, columns);
  show(width);
  addSets(4);
  const QList<SequencerSet *> sets = m_workspace->sets();
  for (int i = 0; i < sets.size(); ++i) {
    const QPointF expected(
        30 + (SequencerWorkspace::kBoxWidth + SequencerWorkspace::kHorizontalGap) * (i % columns),
        35 + (i / columns) * (sets[0]->height() + 25));
    QCOMPARE(positionOf(sets[i]), expected);
  }
  QCOMPARE(m_workspace->sceneRect().width(), qreal(width));

  // Narrowing the view reflows to one column.
  m_view->resize(300, 700);
  QTRY_COMPARE_WITH_TIMEOUT(positionOf(sets[1]).x(), qreal(30), 10000);
}

void TestWorkspace::fiveSetsInTwoColumns() {
  const int column = SequencerWorkspace::kBoxWidth + SequencerWorkspace::kHorizontalGap;
  const int width = 2 * column + SequencerWorkspace::kScrollBarAllowance + 23;
  show(width);
  for (int i = 0; i < 5; ++i) {
    SequencerSet *set = m_workspace->createSet(m_sequencer);
    QCOMPARE(set->width(), SequencerWorkspace::kBoxWidth);  // an empty box
    set->setFixedHeight(150);
  }
  QCOMPARE(m_workspace->placeSets(0), 5);
  const QList<SequencerSet *> sets = m_workspace->sets();
  const qreal second = 30 + column;
  const QList<QPointF> expected{{30, 35}, {second, 35}, {30, 210}, {second, 210}, {30, 385}};
  for (int i = 0; i < 5; ++i) QCOMPARE(positionOf(sets[i]), expected[i]);
  QCOMPARE(m_workspace->sceneRect(), QRectF(0, 0, width, 550));
}

void TestWorkspace::removalRenumbersAndHandsOverFocus_data() {
  QTest::addColumn<int>("count");
  QTest::addColumn<int>("removed");
  QTest::addColumn<int>("focusedAfter");  // old index of the box that gets the focus, -1 none
  QTest::newRow("first of three") << 3 << 0 << 1;
  QTest::newRow("middle of three") << 3 << 1 << 2;
  QTest::newRow("last of three") << 3 << 2 << 1;
  QTest::newRow("only set") << 1 << 0 << -1;
}

void TestWorkspace::removalRenumbersAndHandsOverFocus() {
  QFETCH(int, count);
  QFETCH(int, removed);
  QFETCH(int, focusedAfter);
  show(800);
  addSets(count, {SequencerFeatureId::Exposure});
  QList<SequencerSet *> before = m_workspace->sets();
  QPointer<SequencerSet> gone = before[removed];
  focus(gone);
  QSignalSpy selection(m_workspace, &SequencerWorkspace::sequencerSetSelectedEvent);
  QVERIFY(m_workspace->removeSelectedSet());

  const QList<SequencerSet *> after = m_workspace->sets();
  QCOMPARE(after.size(), count - 1);
  QVERIFY(!after.contains(gone.data()));
  for (int i = 0; i < after.size(); ++i) {
    QCOMPARE(after[i]->number(), unsigned(i));
    QCOMPARE(after[i]->title(), QStringLiteral("Set %1").arg(i));
    QCOMPARE(after[i]->next(), after[(i + 1) % after.size()]);
    QCOMPARE(after[(i + 1) % after.size()]->previous(), after[i]);
    QCOMPARE(positionOf(after[i]).x(),
             qreal(30 + (SequencerWorkspace::kBoxWidth + SequencerWorkspace::kHorizontalGap) * i));
  }
  if (focusedAfter < 0) {
    QVERIFY(!m_workspace->hasSelectedSet());
    QVERIFY(!selection.isEmpty());
    QCOMPARE(selection.last().at(0).toBool(), false);
  } else {
    QTRY_COMPARE_WITH_TIMEOUT(m_workspace->selectedSet(), before[focusedAfter], kFocusTimeoutMs);
    QVERIFY(before[focusedAfter]->hasFocus());
    QCOMPARE(selection.last().at(0).toBool(), true);
  }
  QTRY_VERIFY_WITH_TIMEOUT(gone.isNull(), 10000);  // deleted with its proxy
  QCOMPARE(topLevelItems(m_workspace), count - 1);
  QCOMPARE(m_workspace->removeSelectedSet(), focusedAfter >= 0);
}

// A removal request for a set that is not in the workspace, or for none,
// changes nothing; without a selection removeSelectedSet does nothing.
void TestWorkspace::removalOfAForeignSetChangesNothing() {
  show(800);
  addSets(2);
  const QList<SequencerSet *> sets = m_workspace->sets();
  SequencerSet foreign(m_sequencer, 0, nullptr);
  QSignalSpy selection(m_workspace, &SequencerWorkspace::sequencerSetSelectedEvent);
  QVERIFY(QMetaObject::invokeMethod(m_workspace, "removeSequencerSet",
                                    Q_ARG(SequencerSet *, &foreign)));
  QVERIFY(
      QMetaObject::invokeMethod(m_workspace, "removeSequencerSet", Q_ARG(SequencerSet *, nullptr)));
  QVERIFY(!m_workspace->removeSelectedSet());
  QCOMPARE(m_workspace->sets(), sets);
  QCOMPARE(sets[0]->next(), sets[1]);
  QCOMPARE(sets[1]->next(), sets[0]);
  QVERIFY(selection.isEmpty());
}

// Focus in a box, or in any editor widget of it, selects the set and writes
// its values to the camera first; moving on deselects and selects again.
void TestWorkspace::focusSelectsAndWritesTheSet() {
  show(800);
  addSets(2, {SequencerFeatureId::Exposure});
  const QList<SequencerSet *> sets = m_workspace->sets();
  auto exposureBox = [](SequencerSet *set) {
    return qobject_cast<QDoubleSpinBox *>(set->properties().first()->rows().first().second);
  };
  exposureBox(sets[0])->setValue(4.0);
  exposureBox(sets[1])->setValue(9.0);
  QSignalSpy selection(m_workspace, &SequencerWorkspace::sequencerSetSelectedEvent);

  m_session->clearTrace();
  focus(sets[0]);
  QCOMPARE(cameraTraffic(m_session->trace(), {"exposure"}).filter("exposure(12"),
           QStringList{"exposure(12, 4)"});
  QCOMPARE(m_camera->exposure(), 4.0);

  m_session->clearTrace();
  exposureBox(sets[1])->setFocus(Qt::TabFocusReason);
  QTRY_COMPARE_WITH_TIMEOUT(m_workspace->selectedSet(), sets[1], kFocusTimeoutMs);
  QCOMPARE(cameraTraffic(m_session->trace(), {"exposure"}).filter("exposure(12"),
           QStringList{"exposure(12, 9)"});
  QList<bool> states;
  for (const QList<QVariant> &signal : selection) states << signal.at(0).toBool();
  QCOMPARE(states, (QList<bool>{true, false, true}));
}

// Editors are kept at the index their identifier gives, rows in the order
// they arrived.
void TestWorkspace::editorsByIdentifierRowsByArrival() {
  show(800);
  addSets(2);
  for (quint32 id : {SequencerFeatureId::AoiOffsetX, SequencerFeatureId::AoiOffsetY,
                     SequencerFeatureId::Flash, SequencerFeatureId::Exposure})
    m_workspace->addProperty(m_camera, id);
  m_workspace->addProperty(m_camera, 99);  // no editor: skipped
  for (SequencerSet *set : m_workspace->sets()) {
    QCOMPARE(featureIds(set), (QList<quint32>{4, 1, 8, 16}));
    QCOMPARE(formHeaders(set),
             (QStringList{"Sequencer path", "AOI Offset X", "AOI Offset Y", "Flash", "Exposure"}));
    // Every row widget reports to the box's filter.
    for (SequencerProperty *property : set->properties()) {
      QCOMPARE(property->parent(), set);
      QCOMPARE(property->focusFilter(), static_cast<QObject *>(set->focusFilter()));
    }
  }
  // Boxes grew with their forms and were placed again.
  const QList<SequencerSet *> sets = m_workspace->sets();
  QVERIFY(sets[0]->height() > 100);
  QCOMPARE(positionOf(sets[1]),
           QPointF(30 + SequencerWorkspace::kBoxWidth + SequencerWorkspace::kHorizontalGap, 35));
}

// A new editor makes its boxes taller at once, and the rows below move down
// in the same call (no event loop in between).
void TestWorkspace::placementFollowsGrowingBoxes() {
  // Two columns.
  show(2 * (SequencerWorkspace::kBoxWidth + SequencerWorkspace::kHorizontalGap) +
       SequencerWorkspace::kScrollBarAllowance);
  addSets(4);
  const QList<SequencerSet *> sets = m_workspace->sets();
  const qreal before = sets[0]->graphicsProxyWidget()->size().height();
  m_workspace->addProperty(m_camera, SequencerFeatureId::Gain);
  const qreal after = sets[0]->graphicsProxyWidget()->size().height();
  QVERIFY2(after > before, qPrintable(QStringLiteral("%1 -> %2").arg(before).arg(after)));
  QCOMPARE(positionOf(sets[2]), QPointF(30, int(35 + after + 25)));
  m_workspace->removeProperty(SequencerFeatureId::Gain);
  QCOMPARE(sets[0]->graphicsProxyWidget()->size().height(), before);
  QCOMPARE(positionOf(sets[2]), QPointF(30, int(35 + before + 25)));
}

void TestWorkspace::removingAFeature() {
  show(800);
  addSets(2);
  SequencerSet *set = m_workspace->sets().first();
  m_workspace->addProperty(m_camera, SequencerFeatureId::Gain);
  const int tall = set->height();
  QPointer<QWidget> gainHeader = set->properties().first()->rows().first().first;

  m_workspace->removeProperty(SequencerFeatureId::Flash);  // no set has it
  QCOMPARE(set->height(), tall);
  QCOMPARE(set->properties().size(), 1);

  m_workspace->removeProperty(SequencerFeatureId::Gain);
  QVERIFY(set->properties().isEmpty());
  QVERIFY(gainHeader.isNull());
  QVERIFY(set->height() < tall);
  QCOMPARE(formHeaders(set), QStringList{"Sequencer path"});
}

void TestWorkspace::enablingAffectsExistingSets() {
  show(800);
  addSets(2);
  m_view->setWorkspaceEnabled(false);
  for (SequencerSet *set : m_workspace->sets()) {
    QVERIFY(!set->isEnabled());
    QVERIFY(!set->graphicsProxyWidget()->isEnabled());
  }
  addSets(1);
  QVERIFY(m_workspace->sets().last()->isEnabled());
}

namespace {

// What the user sees of a box: how many pixels of its title band (the top
// 24 rows) have the accent title colour, and of its left edge the accent
// border colour.
struct SetLook {
  int accentTitle = 0, accentBorder = 0;
};

bool near(QRgb pixel, int r, int g, int b) {
  return qAbs(qRed(pixel) - r) <= 12 && qAbs(qGreen(pixel) - g) <= 12 &&
         qAbs(qBlue(pixel) - b) <= 12;
}

SetLook lookOf(SequencerSet *set) {
  const QImage image = set->grab().toImage().convertToFormat(QImage::Format_RGB32);
  SetLook look;
  for (int y = 0; y < qMin(24, image.height()); ++y)
    for (int x = 0; x < image.width(); ++x)
      if (near(image.pixel(x, y), 85, 170, 255)) ++look.accentTitle;
  for (int y = 24; y < image.height(); ++y)
    for (int x = 0; x < qMin(2, image.width()); ++x)
      if (near(image.pixel(x, y), 65, 150, 235)) ++look.accentBorder;
  return look;
}

}  // namespace

void TestWorkspace::hoverAndFocusStyles() {
  show(800);
  addSets(2);
  SequencerSet *set = m_workspace->sets().first();
  SequencerSet *other = m_workspace->sets().last();
  // The style sheet is set once; hover and focus are painted over it.
  const QString style = set->styleSheet();
  QCOMPARE(style, SetStateStyle);
  QVERIFY(!set->borderHighlighted() && !set->titleHighlighted());
  QCOMPARE(lookOf(set).accentTitle, 0);
  QCOMPARE(lookOf(set).accentBorder, 0);

  QEvent enter(QEvent::Enter);
  QApplication::sendEvent(set, &enter);
  QVERIFY(set->borderHighlighted() && !set->titleHighlighted());
  QVERIFY(lookOf(set).accentBorder > 0);
  QCOMPARE(lookOf(set).accentTitle, 0);
  QEvent leave(QEvent::Leave);
  QApplication::sendEvent(set, &leave);
  QVERIFY(!set->borderHighlighted());
  QCOMPARE(lookOf(set).accentBorder, 0);

  // Focus restyles at the next paint, and only once.
  focus(set);
  set->update();
  QTRY_VERIFY_WITH_TIMEOUT(set->titleHighlighted(), 10000);
  QVERIFY(!set->borderHighlighted());
  QVERIFY(lookOf(set).accentTitle > 100);
  QCOMPARE(lookOf(other).accentTitle, 0);
  QCOMPARE(set->styleSheet(), style);
}

// Marking a box repaints its edges and title: neither the box nor its
// editors are polished again or handed a new palette (a re-polish of the box
// gives each editor a palette change, and a new style sheet would polish
// every one of them again).
void TestWorkspace::markRepolishesTheBoxAlone() {
  show(800);
  addSets(2, {SequencerFeatureId::Exposure, SequencerFeatureId::Gain});
  SequencerSet *set = m_workspace->sets().first();
  struct PolishCounter : QObject {
    int polishes = 0;
    bool eventFilter(QObject *, QEvent *event) override {
      if (event->type() == QEvent::Polish || event->type() == QEvent::StyleChange ||
          event->type() == QEvent::PaletteChange)
        ++polishes;
      return false;
    }
  } counter;
  const QList<QWidget *> editors = set->findChildren<QWidget *>();
  QVERIFY(!editors.isEmpty());
  for (QWidget *editor : editors) editor->installEventFilter(&counter);
  set->installEventFilter(&counter);
  for (int i = 0; i < 4; ++i) {
    set->updateStyle(true, true);
    QVERIFY(set->titleHighlighted() && set->borderHighlighted());
    set->updateStyle(false, false);
    QVERIFY(!set->titleHighlighted() && !set->borderHighlighted());
  }
  QCOMPARE(counter.polishes, 0);
  set->updateStyle(true, true);
  QVERIFY(lookOf(set).accentTitle > 100);
  QVERIFY(lookOf(set).accentBorder > 0);
}

void TestWorkspace::clearRemovesEverySet() {
  show(800);
  addSets(3, {SequencerFeatureId::Exposure});
  QList<QPointer<SequencerSet>> boxes;
  for (SequencerSet *set : m_workspace->sets()) boxes << set;
  focus(boxes[1]);
  QSignalSpy selection(m_workspace, &SequencerWorkspace::sequencerSetSelectedEvent);
  m_workspace->clear();
  QVERIFY(m_workspace->sets().isEmpty());
  QVERIFY(!m_workspace->hasSelectedSet());
  QVERIFY(!selection.isEmpty());
  QCOMPARE(selection.last().at(0).toBool(), false);
  QCOMPARE(topLevelItems(m_workspace), 0);
  for (const QPointer<SequencerSet> &box : boxes) QTRY_VERIFY_WITH_TIMEOUT(box.isNull(), 10000);

  // The workspace starts again at Set 0.
  addSets(1);
  QCOMPARE(m_workspace->sets().first()->title(), QStringLiteral("Set 0"));
  QCOMPARE(positionOf(m_workspace->sets().first()), QPointF(30, 35));
}

void TestWorkspace::setsWithValues() {
  show(800);
  QMap<quint32, QSharedPointer<FeatureBuffer>> values;
  QSharedPointer<FeatureBuffer> exposure(new FeatureBuffer(8));
  const double ms = 6.5;
  std::memcpy(exposure->data(), &ms, sizeof ms);
  QSharedPointer<FeatureBuffer> offset(new FeatureBuffer(4));
  std::memset(offset->data(), 0, 4);
  values.insert(SequencerFeatureId::AoiOffsetY, offset);
  values.insert(SequencerFeatureId::Exposure, exposure);
  values.insert(77, offset);  // no editor: skipped
  m_workspace->addSetWithValues(m_camera, m_sequencer, values);
  SequencerSet *set = m_workspace->sets().first();
  QCOMPARE(featureIds(set), (QList<quint32>{1, 8}));
  QCOMPARE(formHeaders(set), (QStringList{"Sequencer path", "Exposure", "AOI Offset Y"}));
  auto *box = qobject_cast<QDoubleSpinBox *>(set->properties().first()->rows().first().second);
  QCOMPARE(box->value(), ms);
}

// With the camera unplugged, sets still get every editor, selection still
// works and removal still hands the focus on; nothing is thrown. The
// camera refuses every write, and the user's values stay in the boxes.
void TestWorkspace::cameraGoneWhileBuildingAndSelecting() {
  show(800);
  addSets(1, sequencerFeatures.keys());
  auto *firstExposure = qobject_cast<QDoubleSpinBox *>(
      m_workspace->sets().first()->properties().first()->rows().first().second);
  QVERIFY(firstExposure);
  firstExposure->setValue(4.0);
  QCOMPARE(m_session->control().unplug(kCamera), 0);
  addSets(2, sequencerFeatures.keys());
  const QList<SequencerSet *> sets = m_workspace->sets();
  for (SequencerSet *set : sets) {
    QCOMPARE(set->properties().size(), sequencerFeatures.size());
    QVERIFY(set->pathProperty());
  }
  m_session->clearTrace();
  focus(sets[0]);
  const QStringList writes =
      m_session->trace().filter(QRegularExpression("^cl_exposure\\(\\d+, 12,"));
  QVERIFY2(!writes.isEmpty(), qPrintable(m_session->trace().join(" | ")));
  for (const QString &write : writes) QVERIFY2(write.endsWith(" = 3"), qPrintable(write));
  QCOMPARE(firstExposure->value(), 4.0);
  focus(sets[1]);
  m_workspace->updateAllSettings();
  QCOMPARE(firstExposure->value(), 4.0);
  QVERIFY(m_workspace->removeSelectedSet());
  QTRY_COMPARE_WITH_TIMEOUT(m_workspace->selectedSet(), sets[2], kFocusTimeoutMs);
  QCOMPARE(m_workspace->sets().size(), 2);
}

// A screen reader asks each editor for its name through Qt's accessibility
// interface: every editor of every box has one of its own, naming the set
// and the feature, and the names follow a renumbering.
void TestWorkspace::editorsAreNamedBySetAndFeature() {
  show(800);
  addSets(3, {SequencerFeatureId::Exposure, SequencerFeatureId::Gain});
  const auto accessibleNames = [](SequencerSet *set) {
    QStringList names;
    [&] {
      QList<SequencerProperty *> properties = set->properties();
      if (set->pathProperty()) properties << set->pathProperty();
      for (SequencerProperty *property : properties)
        for (const SequencerProperty::Row &row : property->rows()) {
          QAccessibleInterface *editor = QAccessible::queryAccessibleInterface(row.second);
          QVERIFY(editor);
          // What a screen reader says: the editor's label when it has one (on
          // Linux a combo box's own name is its value), else its name.
          const auto labels = editor->relations(QAccessible::Label);
          names << (labels.isEmpty() ? editor->text(QAccessible::Name)
                                     : labels.first().first->text(QAccessible::Name));
        }
    }();
    return names;
  };
  QStringList everyName;
  for (SequencerSet *set : m_workspace->sets()) {
    const QStringList names = accessibleNames(set);
    const QString prefix = QStringLiteral("Set %1, ").arg(set->number());
    QVERIFY(names.contains(prefix + QStringLiteral("Exposure")));
    QVERIFY(names.contains(prefix + QStringLiteral("Gain")));
    QVERIFY2(names.contains(prefix + QStringLiteral("Sequencer path, Set Next")),
             qPrintable(names.join(QLatin1Char('|'))));
    for (const QString &name : names) QVERIFY2(name.startsWith(prefix), qPrintable(name));
    everyName << names;
  }
  QCOMPARE(everyName.removeDuplicates(), 0);

  focus(m_workspace->sets().first());
  QVERIFY(m_workspace->removeSelectedSet());
  SequencerSet *renumbered = m_workspace->sets().first();
  QCOMPARE(renumbered->number(), 0u);
  QVERIFY(accessibleNames(renumbered).contains(QStringLiteral("Set 0, Exposure")));
}

QTEST_MAIN(TestWorkspace)
#include "tst_workspace.moc"
