// tst_propertyeditors.cpp - the property editors against the simulated
// camera: the factory, their rows, that building writes nothing, the flash
// mode list, the path editor's lists, stored values, refreshes on camera
// signals, and camera failures while building, refreshing and writing.
#include <QApplication>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFile>
#include <QPointer>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QtTest>
#include <cstring>
#include <memory>

#include "cameratraffic.h"
#include "properties/aoioffset.h"
#include "properties/flash.h"
#include "properties/path.h"
#include "sequencer.h"
#include "sequencerfeatures.h"
#include "sequencerproperty.h"
#include "sequencerset.h"
#include "simulatorsession.h"
#include "vexocamera.h"

VEXO_DEFINE_MANUAL_CLOCK;

namespace {

constexpr int kColourCamera = 1;  // default population: colour, 32 sets
constexpr int kMonoCamera = 2;    // master gain only
constexpr int kSequencerOrdinal = 538;
constexpr int kExposureOrdinal = 496;
constexpr int kAoiOrdinal = 486;
constexpr int kFlashOrdinal = 504;

QSharedPointer<FeatureBuffer> int32Value(std::initializer_list<int32_t> words) {
  QSharedPointer<FeatureBuffer> value(new FeatureBuffer(words.size() * sizeof(int32_t)));
  std::memcpy(value->data(), words.begin(), value->size());
  return value;
}

}  // namespace

using FeatureIds = QList<quint32>;

class TestPropertyEditors : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase();
  void init();
  void cleanup();

  void factoryBuildsTheEditorOfEachIdentifier_data();
  void factoryBuildsTheEditorOfEachIdentifier();
  void buildingWritesNothing();
  void gainRowsFollowTheCamera_data();
  void gainRowsFollowTheCamera();
  void flashModeListAndConstLow();
  void triggerSourceLists_data();
  void triggerSourceLists();
  void pathEditorOnAnExposureEndCamera();
  void pathEditorOnTheCamera();
  void pathEditorNextSet_data();
  void pathEditorNextSet();
  void failedPathQueriesLeaveZero();
  void loadFlashValue();
  void loadOffsetBelowMinimum();
  void imageSizeChangeRefreshesOffsets();
  void failuresWhileBuildingAreDropped_data();
  void failuresWhileBuildingAreDropped();
  void failedWritesAreDropped();
  void rowsGoWithTheEditor();

 private:
  std::unique_ptr<SimulatorSession> m_session;
  QSharedPointer<VexoCamera> m_camera;
  QObject m_filter;
};

void TestPropertyEditors::initTestCase() {
  m_session = std::make_unique<SimulatorSession>();
  if (!m_session->ok()) QFAIL(m_session->error());
}

void TestPropertyEditors::init() {
  QVERIFY(m_session->reset());
  m_camera.reset(new VexoCamera(kColourCamera));
  // A smaller AOI gives the offsets a range.
  const QSize full = m_camera->aoiSizeMaximum();
  m_camera->setAoi(QRect(QPoint(0, 0), full / 2));
  m_session->clearTrace();
}

void TestPropertyEditors::cleanup() {
  m_camera.reset();
}

void TestPropertyEditors::factoryBuildsTheEditorOfEachIdentifier_data() {
  QTest::addColumn<quint32>("id");
  QTest::addColumn<QString>("name");
  QTest::addColumn<quint64>("size");
  QTest::addColumn<QStringList>("labels");
  for (auto it = sequencerFeatures.cbegin(); it != sequencerFeatures.cend(); ++it) {
    QStringList labels{it->name};
    if (it.key() == SequencerFeatureId::Gain)
      labels << "     Master"
             << "     Red"
             << "     Green"
             << "     Blue";
    if (it.key() == SequencerFeatureId::Flash)
      labels << "     Mode"
             << "     Delay"
             << "     Duration";
    QTest::newRow(qPrintable(it->name)) << it.key() << it->name << it->valueSize << labels;
  }
  QTest::newRow("path") << quint32(255) << "Path" << quint64(16)
                        << QStringList{"Sequencer path", "     Selector", "     Trigger source",
                                       "     Set Next"};
  QTest::newRow("no editor: 0") << quint32(0) << QString() << quint64(0) << QStringList();
  QTest::newRow("no editor: 3") << quint32(3) << QString() << quint64(0) << QStringList();
  QTest::newRow("no editor: 32") << quint32(32) << QString() << quint64(0) << QStringList();
}

void TestPropertyEditors::factoryBuildsTheEditorOfEachIdentifier() {
  QFETCH(quint32, id);
  QFETCH(QString, name);
  QFETCH(quint64, size);
  QFETCH(QStringList, labels);
  QWidget parent;
  QVERIFY(!SequencerProperty::create(id, QSharedPointer<VexoCamera>(), &m_filter, &parent));
  SequencerProperty *property = SequencerProperty::create(id, m_camera, &m_filter, &parent);
  if (name.isEmpty()) {
    QVERIFY(!property);
    return;
  }
  QVERIFY(property);
  QCOMPARE(property->name(), name);
  QCOMPARE(property->featureId(), id);
  QCOMPARE(property->valueSize(), size);
  QCOMPARE(property->parent(), &parent);
  QCOMPARE(rowLabels(*property), labels);
  // Header labels are bold, sub-row labels are not.
  const QList<SequencerProperty::Row> rows = property->rows();
  QVERIFY(rows.first().first->font().bold());
  for (int i = 1; i < rows.size(); ++i) QVERIFY(!rows.at(i).first->font().bold());
  // Every editor widget gets the focus filter, the same look and, for spin
  // boxes, correction to the nearest value.
  for (const SequencerProperty::Row &row : rows) {
    if (row.first == rows.first().first && rows.size() > 1) continue;  // the header's placeholder
    QCOMPARE(row.second->styleSheet(), SequencerProperty::kEditorWidgetStyle);
    if (auto *spin = qobject_cast<QAbstractSpinBox *>(row.second))
      QCOMPARE(spin->correctionMode(), QAbstractSpinBox::CorrectToNearestValue);
  }
}

// Widget signals are connected after the initial values: building an editor
// of every kind only reads from the camera.
void TestPropertyEditors::buildingWritesNothing() {
  QWidget parent;
  SequencerSet set(QSharedPointer<Sequencer>(), 0, nullptr);
  for (quint32 id : {1u, 2u, 4u, 8u, 16u, 255u})
    QVERIFY(SequencerProperty::create(id, m_camera, &m_filter, id == 255 ? &set : &parent));
  const QStringList traffic = cameraTraffic(m_session->trace());
  for (const QString &call : traffic) {
    QVERIFY2(!call.startsWith("exposure(12") && !call.startsWith("flash(18") &&
                 !call.startsWith("flash(20") && !call.startsWith("aoi(3") &&
                 !call.startsWith("sequencer(15"),
             qPrintable(call));
    // Gain reads pass a read code (0x8000 and up) as the master value.
    if (call.startsWith("hardware_gain("))
      QVERIFY2(call.mid(14, 5).toInt() >= 0x8000, qPrintable(call));
  }
}

void TestPropertyEditors::gainRowsFollowTheCamera_data() {
  QTest::addColumn<int>("device");
  QTest::addColumn<QStringList>("labels");
  QTest::addColumn<bool>("colour");
  QTest::newRow("colour") << kColourCamera
                          << QStringList{"Gain", "     Master", "     Red", "     Green",
                                         "     Blue"}
                          << true;
  QTest::newRow("mono") << kMonoCamera << QStringList{"Gain", "     Master"} << false;
}

// Only the gains the camera has get a row and are written: a monochrome
// camera refuses any write that carries colour gains.
void TestPropertyEditors::gainRowsFollowTheCamera() {
  QFETCH(int, device);
  QFETCH(QStringList, labels);
  QFETCH(bool, colour);
  m_camera.reset();
  m_camera.reset(new VexoCamera(device));
  QWidget parent;
  std::unique_ptr<SequencerProperty> gain(
      SequencerProperty::create(SequencerFeatureId::Gain, m_camera, &m_filter, &parent));
  QCOMPARE(rowLabels(*gain), labels);
  auto *master = rowWidget<QSpinBox>(*gain, "Master");
  QVERIFY(master);
  QCOMPARE(master->minimum(), 0);
  QCOMPARE(master->maximum(), 100);
  m_session->clearTrace();
  master->setValue(master->value() == 37 ? 38 : 37);
  const QStringList writes = cameraTraffic(m_session->trace(), {"hardware_gain"});
  QCOMPARE(writes.size(), 1);
  QCOMPARE(writes.first().split(", ").size(), 4);
  QCOMPARE(writes.first().endsWith(", -1, -1, -1)"), !colour);
  QCOMPARE(m_camera->masterGain(), master->value());
}

void TestPropertyEditors::flashModeListAndConstLow() {
  QWidget parent;
  std::unique_ptr<SequencerProperty> flash(
      SequencerProperty::create(SequencerFeatureId::Flash, m_camera, &m_filter, &parent));
  auto *mode = rowWidget<QComboBox>(*flash, "Mode");
  QVERIFY(mode);
  QStringList texts;
  for (int i = 0; i < mode->count(); ++i) texts << mode->itemText(i);
  QCOMPARE(texts, (QStringList{"Off", "Low Active", "High Active", "Const. High", "Const. Low"}));
  QCOMPARE(texts, Properties::Flash::modeTexts());
  m_session->clearTrace();
  mode->setCurrentIndex(mode->findText("Const. Low"));
  QCOMPARE(cameraTraffic(m_session->trace(), {"flash"}).last(), QStringLiteral("flash(20, 4)"));
  QCOMPARE(m_camera->flashMode(), VEXO_FLASH_MODE_CONSTANT_LOW);
}

using TriggerSources = QList<QPair<QString, int>>;

void TestPropertyEditors::triggerSourceLists_data() {
  QTest::addColumn<int>("mask");
  QTest::addColumn<TriggerSources>("expected");
  QTest::newRow("none") << 0x0 << TriggerSources{{"Off", 0}};
  QTest::newRow("exposure end only")
      << 0x4 << TriggerSources{{"Off", 0}, {"Exposure End", VEXO_SEQ_TRIGGER_SOURCE_EXPOSURE_END}};
  QTest::newRow("frame start and exposure end")
      << 0x6
      << TriggerSources{{"Off", 0},
                        {"Frame Start", VEXO_SEQ_TRIGGER_SOURCE_FRAME_START},
                        {"Exposure End", VEXO_SEQ_TRIGGER_SOURCE_EXPOSURE_END}};
  QTest::newRow("all") << 0x7
                       << TriggerSources{{"Off", 0},
                                         {"Frame End", VEXO_SEQ_TRIGGER_SOURCE_FRAME_END},
                                         {"Frame Start", VEXO_SEQ_TRIGGER_SOURCE_FRAME_START},
                                         {"Exposure End", VEXO_SEQ_TRIGGER_SOURCE_EXPOSURE_END}};
}

// The list reads "Off" and the supported sources in a fixed order; each item
// sends the source the camera knows it by, whatever its position.
void TestPropertyEditors::triggerSourceLists() {
  QFETCH(int, mask);
  QFETCH(TriggerSources, expected);
  QCOMPARE(Properties::Path::triggerSources(mask), expected);
}

void TestPropertyEditors::pathEditorOnTheCamera() {
  Sequencer sequencer(m_camera);
  sequencer.setSelectedSet(3);
  m_camera->setActivePath(0, 7, VEXO_SEQ_TRIGGER_SOURCE_FRAME_START);
  m_session->clearTrace();
  SequencerSet set(QSharedPointer<Sequencer>(), 0, nullptr);
  std::unique_ptr<SequencerProperty> path(
      SequencerProperty::create(255, m_camera, &m_filter, &set));
  auto *pathEditor = static_cast<Properties::Path *>(path.get());
  // The editor asks the camera directly for the set count and the sources.
  const QStringList queries = cameraTraffic(m_session->trace(), {"sequencer"});
  QCOMPARE(queries.mid(0, 2), (QStringList{"sequencer(17)", "sequencer(31)"}));
  auto *sources = rowWidget<QComboBox>(*path, "Trigger source");
  auto *next = rowWidget<QComboBox>(*path, "Set Next");
  QVERIFY(sources && next);
  QCOMPARE(sources->count(), 4);
  QCOMPARE(next->count(), 32);
  QCOMPARE(next->itemText(31), QStringLiteral("31"));
  // A new editor starts at the first supported source and the next set.
  QCOMPARE(sources->currentIndex(), 1);
  QCOMPARE(next->currentText(), QStringLiteral("1"));

  // A choice writes the path of the selected set (set 3).
  m_session->clearTrace();
  next->setCurrentIndex(5);
  QCOMPARE(cameraTraffic(m_session->trace(), {"sequencer"}),
           QStringList{"sequencer(15, 0, 5, 1, 0)"});
  sources->setCurrentIndex(sources->findText("Exposure End"));
  QCOMPARE(m_camera->activePath().trigger_source, VEXO_SEQ_TRIGGER_SOURCE_EXPOSURE_END);

  // A refresh shows the camera's path without writing it back.
  m_camera->setActivePath(0, 9, VEXO_SEQ_TRIGGER_SOURCE_FRAME_END);
  m_session->clearTrace();
  path->updateSettings();
  QCOMPARE(pathEditor->nextSet(), 9);
  QCOMPARE(pathEditor->triggerSource(), VEXO_SEQ_TRIGGER_SOURCE_FRAME_END);
  QCOMPARE(cameraTraffic(m_session->trace(), {"sequencer"}), QStringList{"sequencer(16, 0)"});
}

// A camera whose paths offer only Exposure End (from a population file):
// the editor lists Off and Exposure End, choosing Exposure End stores
// source 3 in the camera, and a source outside the camera's mask is refused
// with the path left as it was.
void TestPropertyEditors::pathEditorOnAnExposureEndCamera() {
  m_camera.reset();
  QTemporaryDir directory;
  QVERIFY(directory.isValid());
  const QString config = directory.filePath("exposure-end.ini");
  {
    QFile file(config);
    QVERIFY(file.open(QFile::WriteOnly | QFile::Text));
    file.write(
        "[camera.exposure-end]\n"
        "model = VX-U13X\n"
        "serial = EE0001\n"
        "device_id = 21\n"
        "width = 1280\n"
        "height = 1024\n"
        "sequencer = true\n"
        "sequencer_trigger_sources = 0x4\n");
  }
  QVERIFY(m_session->reset(config));
  m_camera.reset(new VexoCamera(21));
  Sequencer sequencer(m_camera);
  sequencer.setSelectedSet(0);
  // A reset path already uses the one source the camera offers.
  QCOMPARE(m_camera->activePath().trigger_source, VEXO_SEQ_TRIGGER_SOURCE_EXPOSURE_END);

  SequencerSet set(QSharedPointer<Sequencer>(), 0, nullptr);
  std::unique_ptr<SequencerProperty> path(
      SequencerProperty::create(255, m_camera, &m_filter, &set));
  auto *pathEditor = static_cast<Properties::Path *>(path.get());
  auto *sources = rowWidget<QComboBox>(*path, "Trigger source");
  QVERIFY(sources);
  QCOMPARE(sources->count(), 2);
  QCOMPARE(sources->itemText(1), QStringLiteral("Exposure End"));

  sources->setCurrentIndex(0);  // Off
  QCOMPARE(m_camera->activePath().trigger_source, VEXO_SEQ_TRIGGER_SOURCE_OFF);
  m_session->clearTrace();
  sources->setCurrentIndex(sources->findText("Exposure End"));
  QCOMPARE(cameraTraffic(m_session->trace(), {"sequencer"}),
           QStringList{QStringLiteral("sequencer(15, 0, %1, 3, 0)").arg(pathEditor->nextSet())});
  QCOMPARE(m_camera->activePath().trigger_source, VEXO_SEQ_TRIGGER_SOURCE_EXPOSURE_END);
  QCOMPARE(pathEditor->triggerSource(), VEXO_SEQ_TRIGGER_SOURCE_EXPOSURE_END);

  // Frame End and Frame Start are not this camera's: refused, path unchanged.
  const VexoSequencerPath before = m_camera->activePath();
  for (int source : {VEXO_SEQ_TRIGGER_SOURCE_FRAME_END, VEXO_SEQ_TRIGGER_SOURCE_FRAME_START}) {
    try {
      m_camera->setActivePath(0, 5, source);
      QFAIL("the camera took a source outside its mask");
    } catch (const VexoCameraException &e) {
      QCOMPARE(e.errorCode(), VEXO_INVALID_PARAMETER);
    }
    QCOMPARE(m_camera->activePath().next_set, before.next_set);
    QCOMPARE(m_camera->activePath().trigger_source, before.trigger_source);
  }
}

void TestPropertyEditors::pathEditorNextSet_data() {
  QTest::addColumn<int>("number");
  QTest::addColumn<int>("next");
  QTest::newRow("first set") << 0 << 1;
  QTest::newRow("set 30") << 30 << 31;
  QTest::newRow("last possible set") << 31 << -1;
}

void TestPropertyEditors::pathEditorNextSet() {
  QFETCH(int, number);
  QFETCH(int, next);
  SequencerSet set(QSharedPointer<Sequencer>(), unsigned(number), nullptr);
  std::unique_ptr<SequencerProperty> path(
      SequencerProperty::create(255, m_camera, &m_filter, &set));
  QCOMPARE(static_cast<Properties::Path *>(path.get())->nextSet(), next);
}

// The direct queries' results are not checked: a refused query leaves the
// zero written before it, and the editor starts at the camera's source.
void TestPropertyEditors::failedPathQueriesLeaveZero() {
  Sequencer sequencer(m_camera);
  m_camera->setActivePath(0, 2, VEXO_SEQ_TRIGGER_SOURCE_OFF);
  m_session->control().failCall(kSequencerOrdinal, 0, 2, VEXO_INVALID_HANDLE);
  SequencerSet set(QSharedPointer<Sequencer>(), 0, nullptr);
  std::unique_ptr<SequencerProperty> path(
      SequencerProperty::create(255, m_camera, &m_filter, &set));
  auto *sources = rowWidget<QComboBox>(*path, "Trigger source");
  QCOMPARE(rowWidget<QComboBox>(*path, "Set Next")->count(), 0);
  QCOMPARE(sources->count(), 1);
  QCOMPARE(sources->currentText(), QStringLiteral("Off"));
}

void TestPropertyEditors::loadFlashValue() {
  QWidget parent;
  std::unique_ptr<SequencerProperty> flash(
      SequencerProperty::create(SequencerFeatureId::Flash, m_camera, &m_filter, &parent));
  flash->loadValue(int32Value({VEXO_FLASH_MODE_LOW_ACTIVE, 500, 20}));
  QCOMPARE(rowWidget<QComboBox>(*flash, "Mode")->currentText(), QStringLiteral("Low Active"));
  auto *duration = rowWidget<QSpinBox>(*flash, "Duration");
  auto *delay = rowWidget<QSpinBox>(*flash, "Delay");
  QCOMPARE(duration->value(), 500);
  QCOMPARE(delay->value(), 20);
  QCOMPARE(duration->suffix(), QStringLiteral(" \u00b5s"));
  // Shown values are written like user edits.
  QCOMPARE(m_camera->flashMode(), VEXO_FLASH_MODE_LOW_ACTIVE);
  QCOMPARE(m_camera->flashDuration(), 500);
  QCOMPARE(m_camera->flashDelay(), 20);
  // A value too short for its layout changes nothing.
  flash->loadValue(int32Value({2}));
  QCOMPARE(duration->value(), 500);
  flash->loadValue(QSharedPointer<FeatureBuffer>());
  QCOMPARE(delay->value(), 20);
}

void TestPropertyEditors::loadOffsetBelowMinimum() {
  QWidget parent;
  for (quint32 id : {SequencerFeatureId::AoiOffsetX, SequencerFeatureId::AoiOffsetY}) {
    std::unique_ptr<SequencerProperty> offset(
        SequencerProperty::create(id, m_camera, &m_filter, &parent));
    auto *box = qobject_cast<QSpinBox *>(offset->rows().first().second);
    QVERIFY(box);
    QVERIFY(box->maximum() > box->minimum());
    QCOMPARE(box->suffix(), QStringLiteral(" px"));
    offset->loadValue(int32Value({box->minimum() - 50}));
    QCOMPARE(box->value(), box->minimum());
    offset->loadValue(int32Value({box->maximum()}));
    QCOMPARE(box->value(), box->maximum());
  }
}

// A new image size refreshes the offset ranges; an offset now outside is
// clamped and written back to the camera.
// A range change made by the program (a new image size) refreshes the
// range, but never rewrites the set's value: an offset the camera cannot
// take any more is kept and marked, and nothing is written back.
void TestPropertyEditors::imageSizeChangeRefreshesOffsets() {
  QWidget parent;
  std::unique_ptr<SequencerProperty> offset(
      SequencerProperty::create(SequencerFeatureId::AoiOffsetX, m_camera, &m_filter, &parent));
  auto *editor = qobject_cast<Properties::AoiOffset *>(offset.get());
  QVERIFY(editor);
  auto *box = qobject_cast<QSpinBox *>(offset->rows().first().second);
  box->setValue(box->maximum());
  const int chosen = box->value();
  QVERIFY(chosen > 0);
  QCOMPARE(m_camera->aoiOffset().x(), chosen);
  QVERIFY(!editor->isOutOfLiveRange());
  const QSize full = m_camera->aoiSizeMaximum();
  const QRect narrow = m_camera->aoi();
  m_session->clearTrace();
  m_camera->setAoi(QRect(0, 0, full.width(), full.height() / 2));
  QCOMPARE(m_camera->aoiOffsetMaximum().x(), 0);
  QCOMPARE(box->value(), chosen);
  QCOMPARE(editor->value(), chosen);
  QVERIFY(editor->isOutOfLiveRange());
  QVERIFY(!box->toolTip().isEmpty());
  // The editor wrote no offset after the camera's own AOI change.
  const QStringList moves = m_session->calls("cl_aoi").filter(
      QRegularExpression(QStringLiteral("^cl_aoi\\(\\d+, %1,").arg(VEXO_AOI_SET_POS)));
  QVERIFY2(moves.isEmpty(), qPrintable(moves.join('\n')));
  // Room again for the offset: the mark goes, the value was never changed.
  m_camera->setAoi(QRect(0, 0, narrow.width(), full.height() / 2));
  QCOMPARE(box->value(), chosen);
  QVERIFY(!editor->isOutOfLiveRange());
  QVERIFY(box->toolTip().isEmpty());
}

void TestPropertyEditors::failuresWhileBuildingAreDropped_data() {
  QTest::addColumn<quint32>("id");
  QTest::addColumn<int>("ordinal");  // 0: the camera is unplugged
  QTest::newRow("exposure getters") << SequencerFeatureId::Exposure << kExposureOrdinal;
  QTest::newRow("offset getters") << SequencerFeatureId::AoiOffsetY << kAoiOrdinal;
  QTest::newRow("flash getters") << SequencerFeatureId::Flash << kFlashOrdinal;
  QTest::newRow("path getters") << quint32(255) << kSequencerOrdinal;
  for (auto it = sequencerFeatures.cbegin(); it != sequencerFeatures.cend(); ++it)
    QTest::newRow(qPrintable("unplugged: " + it->name)) << it.key() << 0;
  QTest::newRow("unplugged: path") << quint32(255) << 0;
}

// A getter failure while an editor is built or refreshed ends nothing: the
// editor is built with every row and shows what it could read. An unplugged
// camera refuses every call, and nothing the editor writes reaches it.
void TestPropertyEditors::failuresWhileBuildingAreDropped() {
  QFETCH(quint32, id);
  QFETCH(int, ordinal);
  const auto cameraState = [this] {
    const QPoint offset = m_camera->aoiOffset();
    const VexoSequencerPath path = m_camera->activePath();
    return QVariantList{m_camera->exposure(), m_camera->masterGain(), offset.x(),
                        offset.y(),           m_camera->flashMode(),  path.next_set,
                        path.trigger_source};
  };
  const QVariantList before = cameraState();
  if (ordinal)
    m_session->control().failCall(ordinal, 0, 1000, VEXO_INVALID_HANDLE);
  else
    QCOMPARE(m_session->control().unplug(kColourCamera), 0);
  m_session->clearTrace();
  auto checkUnplugged = qScopeGuard([&] {
    if (ordinal != 0) return;
    // Every call on the camera's handle was refused as "not present".
    const QStringList calls = m_session->trace().filter(QRegularExpression("^cl_\\w+\\(\\d"));
    QVERIFY(!calls.isEmpty());
    for (const QString &call : calls) QVERIFY2(call.endsWith(" = 3"), qPrintable(call));
    QCOMPARE(m_session->control().plug(kColourCamera), 0);
    QCOMPARE(cameraState(), before);
  });
  SequencerSet set(QSharedPointer<Sequencer>(), 0, nullptr);
  std::unique_ptr<SequencerProperty> property(
      SequencerProperty::create(id, m_camera, &m_filter, &set));
  QVERIFY(property);
  QVERIFY(!property->rows().isEmpty());
  property->updateSettings();
  property->loadValue(QSharedPointer<FeatureBuffer>());
  property->setCameraParameters();
  if (ordinal == 0) {
    // Set box focus writes every editor; all refusals are swallowed.
    set.addProperty(property.release());
    QMetaObject::invokeMethod(&set, "focusIn");
  }
}

// Writes that the camera refuses leave the camera's value and the user's.
void TestPropertyEditors::failedWritesAreDropped() {
  QWidget parent;
  std::unique_ptr<SequencerProperty> exposure(
      SequencerProperty::create(SequencerFeatureId::Exposure, m_camera, &m_filter, &parent));
  auto *box = qobject_cast<QDoubleSpinBox *>(exposure->rows().first().second);
  QCOMPARE(box->suffix(), QStringLiteral(" ms"));
  const double before = m_camera->exposure();
  m_session->control().failCall(kExposureOrdinal, 0, 1, VEXO_INVALID_HANDLE);
  const double wanted = qFuzzyCompare(before, box->minimum()) ? box->maximum() : box->minimum();
  box->setValue(wanted);
  QCOMPARE(box->value(), wanted);
  QCOMPARE(m_camera->exposure(), before);

  // Flash: the first refusal skips the rest.
  std::unique_ptr<SequencerProperty> flash(
      SequencerProperty::create(SequencerFeatureId::Flash, m_camera, &m_filter, &parent));
  m_session->control().failCall(kFlashOrdinal, 0, 1, VEXO_INVALID_HANDLE);
  m_session->clearTrace();
  flash->setCameraParameters();
  QCOMPARE(cameraTraffic(m_session->trace(), {"flash"}).size(), 1);
}

void TestPropertyEditors::rowsGoWithTheEditor() {
  QWidget box;
  auto *form = new QFormLayout(&box);
  auto *flash = SequencerProperty::create(SequencerFeatureId::Flash, m_camera, &m_filter, &box);
  QList<QPointer<QWidget>> widgets;
  for (const SequencerProperty::Row &row : flash->rows()) {
    form->addRow(row.first, row.second);
    widgets << row.first << row.second;
  }
  box.show();
  QVERIFY(!flash->isVisible());  // only its rows are shown
  auto *mode = rowWidget<QComboBox>(*flash, "Mode");
  QApplication::setActiveWindow(&box);
  mode->setFocus();
  QTRY_VERIFY_WITH_TIMEOUT(flash->editorHasFocus(), 10000);
  delete flash;
  for (const QPointer<QWidget> &widget : widgets) QVERIFY(!widget);
}

QTEST_MAIN(TestPropertyEditors)
#include "tst_propertyeditors.moc"
