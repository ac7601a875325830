// tst_mainwindow_files.cpp - the main window's file commands against the
// simulator: sequence files (save, New, load; extension rule; renumbering;
// bad files) and camera configuration files (background job, busy dialog,
// refused files, one job at a time, closing while a job runs).
#include <QFile>
#include <QProgressDialog>
#include <QThreadPool>
#include <memory>

#include "mainwindow.h"
#include "mainwindowfixture.h"
#include "mainwindowharness.h"
#include "qtogglebutton.h"
#include "sequencer.h"
#include "sequencerfeatures.h"
#include "sequencerset.h"
#include "sequencerworkspace.h"
#include "sequencerworkspaceview.h"
#include "simulatorsession.h"
#include "vexocamera.h"

namespace {

// Passed to the simulator's failCall in saveFailures so that a camera call fails while the sets
// are saved; the row then expects the message that asks whether the camera was removed.
constexpr int kOrdinalSequencer = 538;

// The camera's sequence as bytes: set number -> feature id -> value.
QMap<int, QMap<quint32, QByteArray>> sequenceBytes(Sequencer &sequencer) {
  // Keyed by set number and then by feature id, so two results compare equal only when every set
  // holds the same features with byte-identical values. QMap keeps its keys ordered, so the order
  // of reading does not matter.
  QMap<int, QMap<quint32, QByteArray>> result;
  // readSets is called once and its copy is iterated: set.key() is the set number, and each set
  // maps feature ids to value buffers that are copied out by data and size.
  const SequencerSetMap sets = sequencer.readSets();
  for (auto set = sets.cbegin(); set != sets.cend(); ++set)
    for (auto value = set->cbegin(); value != set->cend(); ++value)
      result[set.key()][value.key()] =
          QByteArray(value.value()->data(), int(value.value()->size()));
  return result;
}

// Returns an empty array both for a file that cannot be opened and for an empty file, so callers
// check existence separately where that matters.
QByteArray readFile(const QString &path) {
  QFile file(path);
  return file.open(QFile::ReadOnly) ? file.readAll() : QByteArray();
}

// True only when the file opened and every byte was written. Truncate makes shorter content fully
// replace an earlier, longer file of the same name.
bool writeFile(const QString &path, const QByteArray &bytes) {
  QFile file(path);
  return file.open(QFile::WriteOnly | QFile::Truncate) && file.write(bytes) == bytes.size();
}

// A sequence of the colour USB camera whose sets are numbered 3, 7 and 12,
// with exposure and flash enabled.
QByteArray sparseSequence(const QByteArray &model = "VX-U13C") {
  // Built by hand rather than through the editor so that the set numbers can have gaps. start_set
  // names 3, the first of them, and the model is a parameter so that the same text can name a
  // camera other than the connected one.
  QByteArray xml = "<?xml version=\"1.0\"?>\n<vexo_sequence format=\"1\" model=\"" + model +
                   "\">\n  <start_set>3</start_set>\n"
                   "  <features exposure=\"1\" gain=\"0\" aoi_offset_x=\"0\" aoi_offset_y=\"0\" "
                   "flash=\"1\" />\n";
  const int numbers[] = {3, 7, 12};
  // Each set's path leads to the next number in the list and wraps via (i + 1) % 3: 3 -> 7, 7 ->
  // 12, 12 -> 3. Exposure is 5 * (i + 1), giving 5, 10 and 15 ms.
  for (int i = 0; i < 3; ++i) {
    xml += QStringLiteral(
               "  <set number=\"%1\">\n    <exposure ms=\"%2\" />\n"
               "    <gain master=\"0\" red=\"0\" green=\"0\" blue=\"0\" />\n"
               "    <aoi_offset x=\"0\" y=\"0\" />\n"
               "    <flash mode=\"0\" duration=\"0\" delay=\"0\" />\n"
               "    <path next=\"%3\" trigger_source=\"1\" />\n  </set>\n")
               .arg(numbers[i])
               .arg(5 * (i + 1))
               .arg(numbers[(i + 1) % 3])
               .toUtf8();
  }
  // The closing tag follows the loop so that every set element sits inside vexo_sequence.
  return xml + "</vexo_sequence>\n";
}

}  // namespace

// init calls resetWorldWithWindow before every test and cleanup calls endTest after it. m_answerer
// supplies queued file names and question answers and records the message boxes, m_files is the
// directory that the saves write into, and m_session records the camera traffic.
class TestMainWindowFiles : public QObject, private MainWindowFixture {
  Q_OBJECT

 private slots:
  void initTestCase();
  void init();
  void cleanup();

  void extensionRule_data();
  void extensionRule();
  void savedNamesFollowTheRule_data();
  void savedNamesFollowTheRule();
  void saveNewLoadGivesTheSameSequence();
  void loadRenumbersTheSets();
  void loadAnsweredNoKeepsTheWorkspace();
  void cancelledDialogsChangeNothing();
  void badSequenceFilesAreRefused_data();
  void badSequenceFilesAreRefused();
  void saveWithoutSetsStillWrites();
  void saveFailures_data();
  void saveFailures();
  void cameraConfigurationRoundTrip();
  void damagedConfigurationLeavesTheCamera();
  void oneConfigurationJobAtATime();
  void closingDuringAJobJoinsIt();

 private:
  // Texts of the checked feature toggles, in findChildren order; tests compare it with ordered
  // lists, so the order in which the window creates its toggles matters.
  QStringList toggledOn() const;
  // Loads `path` through File > Load; the answers are queued first.
  void load(const QString &path);
  // Queues a path inside the test's file directory as the dialog answer, then triggers Save; with
  // nothing queued, the dialog counts as cancelled.
  void save(const QString &name);
};

void TestMainWindowFiles::initTestCase() {
  // A session that fails to start aborts the whole test case, since every test drives the window
  // against the simulator.
  if (!startSession()) QFAIL(sessionError());
}

void TestMainWindowFiles::init() {
  resetWorldWithWindow();
}

void TestMainWindowFiles::cleanup() {
  endTest();
}

QStringList TestMainWindowFiles::toggledOn() const {
  QStringList names;
  for (QToggleButton *button : m_window->findChildren<QToggleButton *>())
    if (button->isChecked()) names << button->text();
  return names;
}

void TestMainWindowFiles::load(const QString &path) {
  // Queued before triggering, because the action opens its file dialog at once and takes the next
  // queued name.
  m_answerer->fileNames.enqueue(path);
  action("action_load")->trigger();
}

void TestMainWindowFiles::save(const QString &name) {
  m_answerer->fileNames.enqueue(m_files->filePath(name));
  action("action_save")->trigger();
}

// ---------------------------------------------------------------------------

void TestMainWindowFiles::extensionRule_data() {
  QTest::addColumn<QString>("name");
  QTest::addColumn<QString>("extension");
  QTest::addColumn<QString>("result");
  // The rows show withExtension as a case-sensitive suffix test on the literal extension: seq.XML
  // gains a second suffix as seq.XML.xml, seq.xml.bak shows that only the end of the name counts,
  // and seqaxml gets .xml because the dot must match itself.
  QTest::newRow("plain") << "seq"
                         << ".xml"
                         << "seq.xml";
  QTest::newRow("has it") << "seq.xml"
                          << ".xml"
                          << "seq.xml";
  QTest::newRow("upper case") << "seq.XML"
                              << ".xml"
                              << "seq.XML.xml";
  QTest::newRow("not at the end") << "seq.xml.bak"
                                  << ".xml"
                                  << "seq.xml.bak.xml";
  QTest::newRow("dot is literal") << "seqaxml"
                                  << ".xml"
                                  << "seqaxml.xml";
  QTest::newRow("ini") << "cam"
                       << ".ini"
                       << "cam.ini";
  QTest::newRow("ini upper case") << "cam.INI"
                                  << ".ini"
                                  << "cam.INI.ini";
}

void TestMainWindowFiles::extensionRule() {
  QFETCH(QString, name);
  QFETCH(QString, extension);
  QFETCH(QString, result);
  QCOMPARE(MainWindow::withExtension(name, extension), result);
}

void TestMainWindowFiles::savedNamesFollowTheRule_data() {
  // sequence selects between the sequence Save, which adds .xml, and the camera configuration
  // Save, which adds .ini; written is the only file expected afterwards.
  QTest::addColumn<bool>("sequence");
  QTest::addColumn<QString>("chosen");
  QTest::addColumn<QString>("written");
  QTest::newRow("seq") << true << "seq"
                       << "seq.xml";
  QTest::newRow("seq.XML") << true << "seq.XML"
                           << "seq.XML.xml";
  QTest::newRow("seq.xml") << true << "seq.xml"
                           << "seq.xml";
  QTest::newRow("cam") << false << "cam"
                       << "cam.ini";
  QTest::newRow("cam.INI") << false << "cam.INI"
                           << "cam.INI.ini";
}

void TestMainWindowFiles::savedNamesFollowTheRule() {
  QFETCH(bool, sequence);
  QFETCH(QString, chosen);
  QFETCH(QString, written);
  // A set with an enabled feature is made first, so Save has content and shows no warning; the
  // test requires that no message box appears.
  toggle(SequencerFeatureId::Exposure)->setChecked(true);
  action("action_addsequence")->trigger();
  m_answerer->fileNames.enqueue(m_files->filePath(chosen));
  action(sequence ? "action_save" : "action_saveCameraConfiguration")->trigger();
  // The camera configuration case runs as a background job, so its end is awaited before the
  // directory is listed.
  QTRY_VERIFY_WITH_TIMEOUT(!m_window->isConfigurationJobRunning(), kSlowMachineWaitMs);
  QVERIFY(m_answerer->boxes.isEmpty());
  // Exactly one file under the expected name shows that the chosen name was not also written as
  // given.
  QCOMPARE(QDir(m_files->path()).entryList(QDir::Files), QStringList{written});
  QVERIFY(!readFile(m_files->filePath(written)).isEmpty());
}

void TestMainWindowFiles::saveNewLoadGivesTheSameSequence() {
  // The example sequence holds three sets with exposure and gain enabled, as the checks after the
  // load require.
  load(QStringLiteral(VEXO_EXAMPLE_SEQUENCE));
  QVERIFY2(m_answerer->boxes.isEmpty(), qPrintable(m_answerer->texts().join('|')));
  QCOMPARE(workspace()->sets().size(), 3);
  QCOMPARE(toggledOn(), (QStringList{"Exposure", "Gain"}));
  const auto before = sequenceBytes(*m_window->sequencer());
  QCOMPARE(before.size(), 3);
  // Paths are not part of sequenceBytes, so each set is selected in turn and its path is read for
  // the comparison after reloading.
  QList<VexoSequencerPath> pathsBefore;
  for (int set = 0; set < 3; ++set) {
    m_window->sequencer()->setSelectedSet(set);
    pathsBefore << m_window->sequencer()->selectedPath();
  }
  save("copy");
  QVERIFY(QFile::exists(m_files->filePath("copy.xml")));

  action("action_new")->trigger();  // answered Yes
  QVERIFY(workspace()->sets().isEmpty());
  QVERIFY(toggledOn().isEmpty());
  // The camera's sequence is reset as well, so the byte comparison after loading shows that the
  // values came from the file rather than from what the camera still held.
  m_window->sequencer()->reset();
  m_answerer->clear();
  load(m_files->filePath("copy.xml"));
  QVERIFY2(m_answerer->boxes.isEmpty(), qPrintable(m_answerer->texts().join('|')));
  QCOMPARE(workspace()->sets().size(), 3);
  for (int i = 0; i < 3; ++i) {
    // The loaded sets are numbered 0, 1 and 2 in workspace order, each with one editor per enabled
    // feature.
    QCOMPARE(workspace()->sets().at(i)->number(), unsigned(i));
    QCOMPARE(workspace()->sets().at(i)->properties().size(), 2);
  }
  QCOMPARE(toggledOn(), (QStringList{"Exposure", "Gain"}));
  QCOMPARE(m_window->selectedFeatures(),
           (QList<quint64>{SequencerFeatureId::Exposure, SequencerFeatureId::Gain}));
  // Every value of every set must match the state before saving, byte for byte.
  QCOMPARE(sequenceBytes(*m_window->sequencer()), before);
  for (int set = 0; set < 3; ++set) {
    m_window->sequencer()->setSelectedSet(set);
    const VexoSequencerPath path = m_window->sequencer()->selectedPath();
    QCOMPARE(path.next_set, pathsBefore.at(set).next_set);
    QCOMPARE(path.trigger_source, pathsBefore.at(set).trigger_source);
  }
  // The loaded sequence runs.
  action("action_run")->setChecked(true);
  QVERIFY(action("action_run")->isChecked());
  action("action_run")->setChecked(false);
}

void TestMainWindowFiles::loadRenumbersTheSets() {
  const QString path = m_files->filePath("sparse.xml");
  QVERIFY(writeFile(path, sparseSequence()));
  toggle(SequencerFeatureId::Gain)->setChecked(true);  // switched off by the load
  load(path);
  QVERIFY2(m_answerer->boxes.isEmpty(), qPrintable(m_answerer->texts().join('|')));
  QList<unsigned> numbers;
  for (SequencerSet *set : workspace()->sets()) {
    numbers << set->number();
    QCOMPARE(set->properties().size(), 2);  // an editor per enabled feature
  }
  // The file's set numbers 3, 7 and 12 become 0, 1 and 2 in the workspace.
  QCOMPARE(numbers, (QList<unsigned>{0, 1, 2}));
  // The toggles follow the file's features element: exposure and flash come on, and gain goes off
  // even though it was checked before loading.
  QCOMPARE(toggledOn(), (QStringList{"Exposure", "Flash"}));
  QCOMPARE(m_window->selectedFeatures(),
           (QList<quint64>{SequencerFeatureId::Exposure, SequencerFeatureId::Flash}));
}

void TestMainWindowFiles::loadAnsweredNoKeepsTheWorkspace() {
  toggle(SequencerFeatureId::Flash)->setChecked(true);
  action("action_addsequence")->trigger();
  action("action_addsequence")->trigger();
  // Answering No to the discard question must leave both sets, the Flash toggle and the camera as
  // they were.
  m_answerer->questionAnswer = QMessageBox::No;
  // The trace is cleared first, so any sequencer token found afterwards comes from this load.
  m_session->clearTrace();
  load(QStringLiteral(VEXO_EXAMPLE_SEQUENCE));
  QCOMPARE(m_answerer->fileDialogs, 1);  // the file is chosen first
  QCOMPARE(m_answerer->texts(),
           QStringList{QStringLiteral("Do you want to discard your current Configuration?")});
  QCOMPARE(workspace()->sets().size(), 2);
  QCOMPARE(toggledOn(), QStringList{"Flash"});
  // No token containing "seq " was sent, so the camera was not touched before the answer was
  // taken.
  QVERIFY(trafficTokens(m_session->trace()).filter("seq ").isEmpty());
}

void TestMainWindowFiles::cancelledDialogsChangeNothing() {
  toggle(SequencerFeatureId::Exposure)->setChecked(true);
  action("action_addsequence")->trigger();
  m_session->clearTrace();
  for (const char *name : {"action_save", "action_load", "action_saveCameraConfiguration",
                           "action_loadCameraConfiguration"})
    action(name)->trigger();  // every file dialog is cancelled (empty queue)
  // All four dialogs opened and each returned nothing, so no message box, configuration job, busy
  // dialog or file may follow.
  QCOMPARE(m_answerer->fileDialogs, 4);
  QVERIFY(m_answerer->boxes.isEmpty());
  QVERIFY(!m_window->isConfigurationJobRunning());
  QVERIFY(!m_window->findChild<QProgressDialog *>());
  QCOMPARE(workspace()->sets().size(), 1);
  QCOMPARE(toggledOn(), QStringList{"Exposure"});
  QVERIFY(trafficTokens(m_session->trace()).filter("seq ").isEmpty());
  QVERIFY(m_session->calls("cl_parameter_set").isEmpty());
  QVERIFY(QDir(m_files->path()).entryList(QDir::Files).isEmpty());
}

void TestMainWindowFiles::badSequenceFilesAreRefused_data() {
  QTest::addColumn<QByteArray>("content");
  // The example file cut in half starts as valid XML but ends in the middle of the document.
  QByteArray damaged = readFile(QStringLiteral(VEXO_EXAMPLE_SEQUENCE));
  damaged.truncate(damaged.size() / 2);
  QTest::newRow("damaged") << damaged;
  // The same text that loadRenumbersTheSets accepts, but naming another model, so only the model
  // check can refuse it.
  QTest::newRow("other model") << sparseSequence("VX-U50M");
  // Nested entity definitions expand ten characters tenfold and then eightfold into start_set; the
  // test expects the load to refuse the file.
  QTest::newRow("entities") << QByteArray(
      "<?xml version=\"1.0\"?>\n<!DOCTYPE l [<!ENTITY a \"aaaaaaaaaa\">"
      "<!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;\"><!ENTITY c \"&b;&b;&b;&b;&b;&b;&b;&b;\">]>\n"
      "<vexo_sequence format=\"1\" model=\"VX-U13C\"><start_set>&c;</start_set>"
      "</vexo_sequence>\n");
  QByteArray huge = sparseSequence();
  // Eight megabytes of spaces before the first set keep the XML valid but make the file large;
  // this row must be refused too.
  huge.insert(huge.indexOf("<set "), QByteArray(8 * 1024 * 1024, ' ') + "<!-- padding -->");
  QTest::newRow("huge") << huge;
  // The length of 16 is given explicitly because the literal contains zero bytes that would
  // otherwise end it early.
  QTest::newRow("not xml") << QByteArray("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16);
  QTest::newRow("empty") << QByteArray();
}

void TestMainWindowFiles::badSequenceFilesAreRefused() {
  QFETCH(QByteArray, content);
  const QString path = m_files->filePath("bad.xml");
  QVERIFY(writeFile(path, content));
  toggle(SequencerFeatureId::Gain)->setChecked(true);
  action("action_addsequence")->trigger();
  load(path);
  QCOMPARE(m_answerer->boxes.size(), 2);  // the question, then the refusal
  QCOMPARE(m_answerer->boxes.last().icon, QMessageBox::Critical);
  QCOMPARE(m_answerer->boxes.last().text, QStringLiteral("Configuration could not be loaded."));
  QVERIFY(workspace()->sets().isEmpty());  // what was built before the failure stays
  // The camera is back in its editing state: a new sequence runs.
  QCOMPARE(m_session->calls("cl_set_trigger_mode").last(),
           QStringLiteral("cl_set_trigger_mode(%1, 4104) = 0").arg(m_window->camera()->handle()));
  toggle(SequencerFeatureId::Exposure)->setChecked(true);
  action("action_addsequence")->trigger();
  action("action_run")->setChecked(true);
  QVERIFY(action("action_run")->isChecked());
  action("action_run")->setChecked(false);
}

void TestMainWindowFiles::saveWithoutSetsStillWrites() {
  save("empty");
  // Saving with no sets warns, but the file is still written: the warning is the only box and
  // empty.xml exists afterwards.
  QCOMPARE(m_answerer->texts(), QStringList{QStringLiteral("There is no set in the sequence.")});
  QCOMPARE(m_answerer->boxes.first().icon, QMessageBox::Warning);
  QVERIFY(QFile::exists(m_files->filePath("empty.xml")));
}

void TestMainWindowFiles::saveFailures_data() {
  // cameraFails makes a simulator call fail during the save; the other row names a subdirectory
  // that the test never creates, so the file cannot be opened.
  QTest::addColumn<bool>("cameraFails");
  QTest::addColumn<QString>("name");
  QTest::addColumn<QString>("message");
  QTest::newRow("camera error while writing the sets")
      << true << "seq"
      << "Configuration could not be saved.\n\nDid you remove the Camera?";
  QTest::newRow("file cannot be written") << false << "missing/seq"
                                          << "Configuration could not be saved.";
}

void TestMainWindowFiles::saveFailures() {
  QFETCH(bool, cameraFails);
  QFETCH(QString, name);
  QFETCH(QString, message);
  toggle(SequencerFeatureId::Exposure)->setChecked(true);
  action("action_addsequence")->trigger();
  // Armed after the set is added and before Save, so only the camera calls made by the save are
  // affected.
  if (cameraFails) m_session->control().failCall(kOrdinalSequencer, 2, 1, 3);
  save(name);
  QCOMPARE(m_answerer->texts(), QStringList{message});
  QCOMPARE(m_answerer->boxes.first().icon, QMessageBox::Critical);
  // In both rows the directory holds no file afterwards.
  QVERIFY(QDir(m_files->path()).entryList(QDir::Files).isEmpty());
}

void TestMainWindowFiles::cameraConfigurationRoundTrip() {
  // The exposure is remembered so that the load can be shown to restore it after it has been
  // halved.
  const double exposure = m_window->camera()->exposure();
  m_answerer->fileNames.enqueue(m_files->filePath("cam"));
  action("action_saveCameraConfiguration")->trigger();
  // The busy dialog shows at once; the commands wait for the job.
  auto *busy = m_window->findChild<QProgressDialog *>();
  QVERIFY(busy);
  QCOMPARE(busy->labelText(), QStringLiteral("Save Camera Configuration.."));
  QCOMPARE(busy->size(), QSize(300, 65));
  QVERIFY(!busy->isModal());
  // A maximum of 0 makes QProgressDialog show a busy indicator instead of a percentage.
  QCOMPARE(busy->maximum(), 0);
  QVERIFY(busy->windowFlags() & Qt::WindowStaysOnTopHint);
  // Both configuration commands are disabled while the job runs and are enabled again once it
  // ends.
  QVERIFY(!action("action_saveCameraConfiguration")->isEnabled());
  QVERIFY(!action("action_loadCameraConfiguration")->isEnabled());
  QTRY_VERIFY_WITH_TIMEOUT(!m_window->isConfigurationJobRunning(), kSlowMachineWaitMs);
  // The busy dialog goes away after the job flag clears, so it is awaited separately.
  QTRY_VERIFY_WITH_TIMEOUT(!m_window->findChild<QProgressDialog *>(), kSlowMachineWaitMs);
  QVERIFY(action("action_saveCameraConfiguration")->isEnabled());
  QVERIFY(QFile::exists(m_files->filePath("cam.ini")));

  m_window->camera()->setExposure(exposure / 2);
  m_answerer->fileNames.enqueue(m_files->filePath("cam.ini"));
  action("action_loadCameraConfiguration")->trigger();
  QCOMPARE(m_window->findChild<QProgressDialog *>()->labelText(),
           QStringLiteral("Loading Camera Configuration.."));
  QTRY_VERIFY_WITH_TIMEOUT(!m_window->isConfigurationJobRunning(), kSlowMachineWaitMs);
  QVERIFY2(m_answerer->boxes.isEmpty(), qPrintable(m_answerer->texts().join('|')));
  // Loading the saved file brings back the exposure that was set before halving it.
  QCOMPARE(m_window->camera()->exposure(), exposure);
  QVERIFY(m_window->camera()->isLiveVideoEnabled());
}

void TestMainWindowFiles::damagedConfigurationLeavesTheCamera() {
  const double exposure = m_window->camera()->exposure();
  const QString path = m_files->filePath("damaged.ini");
  // A section header without its closing bracket, a non-numeric value and control bytes.
  QVERIFY(writeFile(path, "[sensor\nexposure = lots\n\x01\x02"));
  m_answerer->fileNames.enqueue(path);
  action("action_loadCameraConfiguration")->trigger();
  QTRY_VERIFY_WITH_TIMEOUT(!m_window->isConfigurationJobRunning(), kSlowMachineWaitMs);
  QCOMPARE(m_answerer->texts(),
           QStringList{QStringLiteral("Camera Configuration could not be load!")});
  QCOMPARE(m_answerer->boxes.first().icon, QMessageBox::Critical);
  // After the refusal the camera keeps its exposure and live video, and the load command is
  // enabled again.
  QCOMPARE(m_window->camera()->exposure(), exposure);
  QVERIFY(m_window->camera()->isLiveVideoEnabled());
  QVERIFY(action("action_loadCameraConfiguration")->isEnabled());

  m_answerer->clear();
  // A path inside a subdirectory that does not exist makes the save job fail with its own message.
  m_answerer->fileNames.enqueue(m_files->filePath("missing/cam"));
  action("action_saveCameraConfiguration")->trigger();
  QTRY_VERIFY_WITH_TIMEOUT(!m_window->isConfigurationJobRunning(), kSlowMachineWaitMs);
  QCOMPARE(m_answerer->texts(),
           QStringList{QStringLiteral("Camera Configuration could not be save!")});
}

void TestMainWindowFiles::oneConfigurationJobAtATime() {
  // Two names are queued, but only one dialog may open: the second Save and the Load are refused
  // without asking while the first job runs.
  m_answerer->fileNames << m_files->filePath("first") << m_files->filePath("second");
  action("action_saveCameraConfiguration")->trigger();
  action("action_saveCameraConfiguration")->trigger();  // refused: no dialog
  action("action_loadCameraConfiguration")->trigger();
  QCOMPARE(m_answerer->fileDialogs, 1);
  QCOMPARE(m_window->findChildren<QProgressDialog *>().size(), 1);
  QTRY_VERIFY_WITH_TIMEOUT(!m_window->isConfigurationJobRunning(), kSlowMachineWaitMs);
  QTRY_VERIFY_WITH_TIMEOUT(m_window->findChildren<QProgressDialog *>().isEmpty(),
                           kSlowMachineWaitMs);
  // Only the first name was written; the second is never taken from the queue.
  QCOMPARE(QDir(m_files->path()).entryList(QDir::Files), QStringList{"first.ini"});
}

void TestMainWindowFiles::closingDuringAJobJoinsIt() {
  // Each kind of job is checked in turn, and each pass gets a new window.
  for (const char *name : {"action_saveCameraConfiguration", "action_loadCameraConfiguration"}) {
    m_answerer->fileNames.enqueue(m_files->filePath("cam.ini"));
    action(name)->trigger();
    QVERIFY(m_window->isConfigurationJobRunning());
    QPointer<VexoCamera> camera = m_window->camera().data();
    // close() must accept even while a job runs.
    QVERIFY(m_window->close());
    m_window.reset();  // waits for the job; the camera goes with the window
    QVERIFY(!camera);
    // No pool thread stays active, so the job ended instead of outliving the window.
    QTRY_COMPARE_WITH_TIMEOUT(QThreadPool::globalInstance()->activeThreadCount(), 0,
                              kSlowMachineWaitMs);
    // A new window with its own camera serves the next pass and the fixture's cleanup.
    m_window = makeWindow();
    QVERIFY(m_window->camera());
  }
}

QTEST_MAIN(TestMainWindowFiles)
#include "tst_mainwindow_files.moc"
