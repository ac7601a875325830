// tst_cameralist.cpp - the camera list model and the camera dialog against
// the simulator: columns and texts, the "QX" rule, in-use icons, following
// devices plugged and unplugged, and the dialog's OK, Cancel and double
// click.
#include <QDialogButtonBox>
#include <QHeaderView>
#include <QIcon>
#include <QMessageBox>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTableView>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>
#include <functional>
#include <memory>

#include "simulatorsession.h"
#include "styles.h"
#include "testcameras.h"
#include "vexocamera.h"
#include "vexocameradialog.h"
#include "vexocameralistmodel.h"

namespace {

// Icons become premultiplied pixmaps, and the way back rounds differently on
// different processors; so the expected side takes the same way as the
// model's icon instead of being read straight from the PNG.
QImage iconImage(const QIcon &icon) {
  // Both sides take the same path to an image, a 32x32 pixmap converted to ARGB32. A missing icon
  // gives a null image, which never equals a resource image.
  return icon.pixmap(32, 32).toImage().convertToFormat(QImage::Format_ARGB32);
}

QImage iconImage(const QVariant &decoration) {
  return iconImage(decoration.value<QIcon>());
}

QImage resourceImage(const QString &name) {
  return iconImage(QIcon(":/images/Icons8/" + name));
}

// Runs `step` once the dialog's modal loop runs; a dialog that a failed
// step left open is closed, so that a failure cannot hang the test.
void whenShown(QDialog *dialog, std::function<void()> step) {
  // The zero timer fires once an event loop runs, which for a dialog means inside exec(). The
  // timer is tied to the dialog, so it is dropped if the dialog goes first.
  QTimer::singleShot(0, dialog, [=]() {
    // exec() may not have shown the dialog yet when the timer fires, so the step is rescheduled
    // until the dialog is visible.
    if (!dialog->isVisible()) return whenShown(dialog, step);
    step();
    // reject() ends exec(), so a step that returned early on a failed check still lets the test go
    // on.
    if (dialog->isVisible()) dialog->reject();
  });
}

// Answers the next message box with OK and records its text and title.
void answerMessageBox(QString *text, QString *title) {
  // This is called before the action that opens the box, because that action blocks in the box's
  // own modal loop; the timer then fires inside that loop.
  QTimer::singleShot(0, [=]() {
    auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
    // No message box is active yet, so the check is tried again on the next pass of the event
    // loop.
    if (!box) return answerMessageBox(text, title);
    *text = box->text();
    *title = box->windowTitle();
    // Clicking OK ends the box's modal loop and returns control to the code that opened it.
    box->button(QMessageBox::Ok)->click();
  });
}

// What a double click on a cell of the row makes the view emit.
void doubleClickRow(QTableView *view, int row) {
  // The view's signal is emitted directly instead of simulating a mouse double click. The index
  // points at column 1 of the given row.
  emit view->doubleClicked(view->model()->index(row, 1));
}

// A population of `count` cameras with long model names and serial numbers.
bool writeManyCameras(const QString &path, int count) {
  // Each camera gets its own section. The %2 argument pads i to two digits, so camera 7 gets
  // serial 4102830007 and camera 10 gets 4102830010.
  QFile file(path);
  if (!file.open(QFile::WriteOnly | QFile::Truncate)) return false;
  for (int i = 1; i <= count; ++i)
    file.write(
        QStringLiteral(
            "[camera.c%1]\nmodel = VX-U13C-LONG%1\nfull_model = VX-U13C-USB3 Colour Long %1\n"
            "serial = 41028300%2\ndevice_id = %1\ncamera_id = %1\n"
            "width = 640\nheight = 480\n\n")
            .arg(i)
            .arg(i, 2, 10, QLatin1Char('0'))
            .toLatin1());
  // Success is reported only if no write set an error. The file is closed when it goes out of
  // scope.
  return file.error() == QFile::NoError;
}

}  // namespace

class TestCameraList : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase();
  void init();

  void columnsAndRows();
  void modelTextsAndTheQxRule();
  void inUseCamerasAndIcons();
  void modelFollowsDevices();
  void modelDestroyedWhileDevicesChange();
  void okTakesThePreselectedRow();
  void okWithoutCamerasWarnsAndStaysOpen();
  void doubleClick_data();
  void doubleClick();
  void cancelKeepsThePreviousChoice();
  void pluggingWhileOpenAddsARow();
  void dialogShowsEveryColumnAndUpToEightRows_data();
  void dialogShowsEveryColumnAndUpToEightRows();
  void startCameraOpensWithoutAsking_data();
  void startCameraOpensWithoutAsking();
  void onlyTheChosenRowHasTheSelectionColour();

 private:
  std::unique_ptr<SimulatorSession> m_session;
  QTemporaryDir m_directory;
  QString m_config;
};

// The simulator session is started once for the whole test case. The camera file is written once
// into the temporary directory, which lives as long as the test object.
void TestCameraList::initTestCase() {
  m_session = std::make_unique<SimulatorSession>();
  QVERIFY2(m_session->ok(), m_session->error());
  m_config = m_directory.filePath("cameras.ini");
  QVERIFY(writeTestCameras(m_config));
}

void TestCameraList::init() {
  // Every test starts from the default camera set; tests that need the file's cameras reset with
  // it themselves.
  QVERIFY(m_session->reset());
}

// In the default simulator population there are three cameras with device ids 1, 2 and 1001, in
// that row order.
void TestCameraList::columnsAndRows() {
  VexoCameraListModel model;
  QCOMPARE(model.rowCount(), 3);
  QCOMPARE(model.columnCount(), 5);
  QStringList titles;
  for (int column = 0; column < 5; ++column)
    titles << model.headerData(column, Qt::Horizontal).toString();
  QCOMPARE(titles, QStringList({"Available", "ID", "Dev. ID", "Model", "Ser. No"}));
  QCOMPARE(model.headerData(0, Qt::Vertical), QVariant(0));  // rows numbered from 0
  QCOMPARE(model.headerData(0, Qt::Horizontal, Qt::DecorationRole), QVariant());
  QList<uint> deviceIds;
  for (int row = 0; row < 3; ++row) deviceIds << model.index(row, 2).data().toUInt();
  QCOMPARE(deviceIds, QList<uint>({1, 2, 1001}));
  QCOMPARE(model.index(0, 0).data().toString(), QString("Yes"));
  QCOMPARE(model.index(0, 4).data().toString(), QString("4102830001"));
  // Indexes past the five columns or past the three rows give an empty QVariant.
  QCOMPARE(model.index(0, 5).data(), QVariant());
  QCOMPARE(model.index(3, 0).data(), QVariant());
}

void TestCameraList::modelTextsAndTheQxRule() {
  // The file's cameras replace the defaults, so these rows show the model names from the file.
  QVERIFY(m_session->reset(m_config));
  VexoCameraListModel model;
  QCOMPARE(model.rowCount(), 3);
  QCOMPARE(model.index(0, 3).data().toString(), QString("QX-1234C"));
  QCOMPARE(model.index(1, 3).data().toString(), QString("QX--12M"));  // already had the dash
  QCOMPARE(model.index(2, 3).data().toString(), QString("VX-E1"));
  QCOMPARE(model.index(0, 1).data().toUInt(), 7u);  // camera id
}

void TestCameraList::inUseCamerasAndIcons() {
  // Device 2 is opened straight through the library, outside any VexoCamera, so row 1 shows as in
  // use.
  int32_t handle = 2 | VEXO_OPEN_BY_DEVICE_ID;
  QCOMPARE(cl_open_camera(&handle, nullptr), 0);
  VexoCameraListModel model;
  QCOMPARE(model.index(1, 0).data().toString(), QString("No"));
  QCOMPARE(model.index(0, 0).data().toString(), QString("Yes"));
  // The two resources must differ, or the icon comparisons below would pass whatever the model
  // returned.
  QVERIFY(resourceImage("USB Disconnected.png") != resourceImage("USB Connected.png"));
  QCOMPARE(iconImage(model.index(1, 0).data(Qt::DecorationRole)),
           resourceImage("USB Disconnected.png"));
  QCOMPARE(iconImage(model.index(0, 0).data(Qt::DecorationRole)),
           resourceImage("USB Connected.png"));
  // Only the first column carries an icon.
  QCOMPARE(model.index(0, 1).data(Qt::DecorationRole), QVariant());
  cl_close_camera(handle);
}

void TestCameraList::modelFollowsDevices() {
  m_session->clearTrace();
  VexoCameraListModel model;
  // Each unplug and each plug is expected to reset the model, hence at least two resets at the
  // end.
  QSignalSpy resets(&model, &QAbstractItemModel::modelReset);
  // The watchers register in their threads; a change before that is missed.
  QTRY_COMPARE_WITH_TIMEOUT(m_session->calls("cl_enable_event").size(), 2, 10000);
  // Unplugging device 2 removes the middle row, so the second row is then device 1001.
  QCOMPARE(m_session->control().unplug(2), 0);
  QTRY_COMPARE_WITH_TIMEOUT(model.rowCount(), 2, 10000);
  QCOMPARE(model.index(1, 2).data().toUInt(), 1001u);
  QCOMPARE(m_session->control().plug(2), 0);
  QTRY_COMPARE_WITH_TIMEOUT(model.rowCount(), 3, 10000);
  QVERIFY(resets.count() >= 2);
}

void TestCameraList::modelDestroyedWhileDevicesChange() {
  for (int i = 0; i < 5; ++i) {
    // Each pass builds a model, changes the devices twice and destroys the model at once, so
    // destruction meets the watchers while they react.
    auto model = std::make_unique<VexoCameraListModel>();
    QCOMPARE(m_session->control().unplug(1001), 0);
    QCOMPARE(m_session->control().plug(1001), 0);
    model.reset();  // joins both watchers, whatever they are doing
  }
  QCoreApplication::processEvents();  // refreshes queued for a dead model go nowhere
}

void TestCameraList::okTakesThePreselectedRow() {
  // A fresh dialog has no choice yet, which it reports as -1.
  VexoCameraDialog dialog;
  QCOMPARE(dialog.windowTitle(), QString("Select Camera"));
  QCOMPARE(dialog.objectName(), QString("VexoCameraDialog"));
  QVERIFY(dialog.windowFlags() & Qt::WindowStaysOnTopHint);
  QCOMPARE(dialog.selectedDeviceId(), qint64(-1));
  whenShown(&dialog, [&]() {
    QVERIFY(!dialog.tableView()->verticalHeader()->isVisible());
    QCOMPARE(dialog.tableView()->columnWidth(3), 100);
    // OK is clicked without touching the table, so the row selected when the dialog opens decides
    // the result: device 1 in row 0.
    dialog.findChild<QDialogButtonBox *>("buttonBox")->button(QDialogButtonBox::Ok)->click();
  });
  QCOMPARE(dialog.exec(), int(QDialog::Accepted));
  QCOMPARE(dialog.selectedDeviceId(), qint64(1));
}

void TestCameraList::okWithoutCamerasWarnsAndStaysOpen() {
  // With every camera unplugged, the dialog opens on an empty list.
  for (int id : {1, 2, 1001}) QCOMPARE(m_session->control().unplug(id), 0);
  VexoCameraDialog dialog;
  QString text, title;
  bool stayedOpen = false;
  whenShown(&dialog, [&]() {
    QCOMPARE(dialog.model()->rowCount(), 0);
    // The answer is armed before the click, since the click runs the message box's modal loop and
    // returns only after the box is answered.
    answerMessageBox(&text, &title);
    dialog.findChild<QDialogButtonBox *>("buttonBox")->button(QDialogButtonBox::Ok)->click();
    // This is read after the box has closed; the dialog must still be open so that another camera
    // can be chosen.
    stayedOpen = dialog.isVisible();
    // Cancel is what ends exec() here, giving Rejected.
    dialog.findChild<QDialogButtonBox *>("buttonBox")->button(QDialogButtonBox::Cancel)->click();
  });
  QCOMPARE(dialog.exec(), int(QDialog::Rejected));
  QVERIFY(stayedOpen);
  QCOMPARE(text, QString("No camera selected."));
  QCOMPARE(title, QString("Select Camera"));
  QCOMPARE(dialog.selectedDeviceId(), qint64(-1));
}

void TestCameraList::doubleClick_data() {
  QTest::addColumn<int>("row");
  QTest::addColumn<bool>("accepted");
  QTest::newRow("camera in use") << 1 << false;
  QTest::newRow("free camera") << 2 << true;
}

void TestCameraList::doubleClick() {
  QFETCH(int, row);
  QFETCH(bool, accepted);
  int32_t handle = 2 | VEXO_OPEN_BY_DEVICE_ID;  // row 1 is in use
  QCOMPARE(cl_open_camera(&handle, nullptr), 0);
  VexoCameraDialog dialog;
  QString text, title;
  bool stayedOpen = false;
  whenShown(&dialog, [&]() {
    // Only the in-use row raises a message box, so only then is an answer armed.
    if (!accepted) answerMessageBox(&text, &title);
    doubleClickRow(dialog.tableView(), row);
    stayedOpen = dialog.isVisible();
    // A refused double click leaves the dialog open, so it is rejected here to end exec().
    if (stayedOpen) dialog.reject();
  });
  const int result = dialog.exec();
  // The handle is closed before the checks, so that a failing QCOMPARE, which returns early, does
  // not leave device 2 open.
  cl_close_camera(handle);
  QCOMPARE(result, int(accepted ? QDialog::Accepted : QDialog::Rejected));
  QCOMPARE(stayedOpen, !accepted);
  // Accepting row 2 yields device 1001; a refusal leaves the choice at -1.
  QCOMPARE(dialog.selectedDeviceId(), accepted ? qint64(1001) : qint64(-1));
  if (!accepted) {
    QCOMPARE(text, QString("No camera selected."));
    QCOMPARE(title, QString("Camera is already in use."));
  }
}

// The same dialog runs exec() twice: first it accepts device 2 by a double click on row 1, then it
// is cancelled.
void TestCameraList::cancelKeepsThePreviousChoice() {
  VexoCameraDialog dialog;
  whenShown(&dialog, [&]() { doubleClickRow(dialog.tableView(), 1); });
  QCOMPARE(dialog.exec(), int(QDialog::Accepted));
  QCOMPARE(dialog.selectedDeviceId(), qint64(2));
  whenShown(&dialog, [&]() {
    dialog.findChild<QDialogButtonBox *>("buttonBox")->button(QDialogButtonBox::Cancel)->click();
  });
  QCOMPARE(dialog.exec(), int(QDialog::Rejected));
  // Cancel leaves the id accepted earlier in place.
  QCOMPARE(dialog.selectedDeviceId(), qint64(2));
}

void TestCameraList::pluggingWhileOpenAddsARow() {
  // With device 1001 unplugged at the start, the dialog opens with two rows.
  QCOMPARE(m_session->control().unplug(1001), 0);
  m_session->clearTrace();
  VexoCameraDialog dialog;
  bool hadSelection = false;
  bool selectionAfter = true;
  whenShown(&dialog, [&]() {
    QCOMPARE(dialog.model()->rowCount(), 2);
    hadSelection = dialog.tableView()->selectionModel()->hasSelection();
    // Both watchers must register before the plug, since a change made before that is missed.
    QTRY_COMPARE_WITH_TIMEOUT(m_session->calls("cl_enable_event").size(), 2, 10000);
    QCOMPARE(m_session->control().plug(1001), 0);
    // QTRY keeps processing events while it waits, which lets the model's reset reach the view
    // inside the running dialog.
    QTRY_COMPARE_WITH_TIMEOUT(dialog.model()->rowCount(), 3, 10000);
    selectionAfter = dialog.tableView()->selectionModel()->hasSelection();
    dialog.reject();
  });
  dialog.exec();
  QVERIFY(hadSelection);
  QVERIFY(!selectionAfter);  // the preselection went with the model reset
}

void TestCameraList::dialogShowsEveryColumnAndUpToEightRows_data() {
  QTest::addColumn<int>("cameras");
  QTest::newRow("one") << 1;
  QTest::newRow("three") << 3;
  QTest::newRow("eight") << 8;
  QTest::newRow("ten") << 10;
}

void TestCameraList::dialogShowsEveryColumnAndUpToEightRows() {
  QFETCH(int, cameras);
  // The file is rewritten for each data row with that row's camera count.
  const QString config = m_directory.filePath(QStringLiteral("many.ini"));
  QVERIFY(writeManyCameras(config, cameras));
  QVERIFY(m_session->reset(config));
  VexoCameraDialog dialog;
  int horizontalRange = -1, verticalRange = -1, rows = -1;
  whenShown(&dialog, [&]() {
    QTableView *view = dialog.tableView();
    // This lets the view finish its layout before the scroll bar ranges are read.
    QCoreApplication::processEvents();
    rows = view->model()->rowCount();
    horizontalRange = view->horizontalScrollBar()->maximum();
    verticalRange = view->verticalScrollBar()->maximum();
  });
  dialog.exec();
  QCOMPARE(rows, cameras);
  // A maximum of 0 means the scroll bar has nothing to scroll.
  QCOMPARE(horizontalRange, 0);  // every column fits
  if (cameras <= 8)
    QCOMPARE(verticalRange, 0);  // every camera fits
  else
    QVERIFY(verticalRange > 0);  // more than eight scroll
}

void TestCameraList::startCameraOpensWithoutAsking_data() {
  QTest::addColumn<qint64>("startCamera");
  QTest::addColumn<bool>("inUse");
  QTest::addColumn<bool>("asks");
  QTest::newRow("listed and free") << qint64(2) << false << false;
  QTest::newRow("in use") << qint64(2) << true << true;
  QTest::newRow("not listed") << qint64(77) << false << true;
}

void TestCameraList::startCameraOpensWithoutAsking() {
  QFETCH(qint64, startCamera);
  QFETCH(bool, inUse);
  QFETCH(bool, asks);
  // For the in-use row, holder opens device 2 through VexoCamera, so the device is busy while the
  // dialog runs. It is released when the test ends.
  std::unique_ptr<VexoCamera> holder;
  if (inUse) holder = std::make_unique<VexoCamera>(int(startCamera));
  // setStartCamera is static, so it is set before the dialog is built. The second half of the test
  // shows that it applies to a single exec() only.
  VexoCameraDialog::setStartCamera(startCamera);
  VexoCameraDialog dialog;
  bool shown = false;
  whenShown(&dialog, [&]() {
    shown = true;
    dialog.reject();
  });
  // With a listed, free start camera, exec() returns Accepted without showing the dialog, so the
  // step never runs and shown stays false.
  const int result = dialog.exec();
  QCOMPARE(shown, asks);
  QCOMPARE(result, int(asks ? QDialog::Rejected : QDialog::Accepted));
  // Only a direct open reports the start camera as the choice.
  if (!asks) QCOMPARE(dialog.selectedDeviceId(), startCamera);
  // Used once: the next exec asks.
  shown = false;
  whenShown(&dialog, [&]() {
    shown = true;
    dialog.reject();
  });
  dialog.exec();
  QVERIFY(shown);
}

// Under the editor's style sheet (the dialog's parent is the main window,
// whose sheet it inherits) the chosen row alone is drawn in the selection
// colour, so the user can see which camera OK will open.
void TestCameraList::onlyTheChosenRowHasTheSelectionColour() {
  // This loads the resources that the style sheet refers to before the sheet is read.
  initSequencerResources();
  QWidget window;
  window.setStyleSheet(loadStyleSheet(QStringLiteral("base.qss")));
  QVERIFY(!window.styleSheet().isEmpty());
  // Parenting the dialog to the styled window is how it receives the sheet.
  VexoCameraDialog dialog(&window);
  // The expected colour is the style's light accent, compared below by RGB value.
  const QColor selection = styleColor(ColorAccentLight);
  QList<int> chosenRows;
  QList<QList<bool>> rowInSelectionColour;  // per choice, per row
  whenShown(&dialog, [&]() {
    QTableView *view = dialog.tableView();
    const int rows = view->model()->rowCount();
    // Each row is chosen in turn, and for every choice all rows are sampled, giving a grid of yes
    // or no answers, one line per choice.
    for (int chosen = 0; chosen < rows; ++chosen) {
      view->selectRow(chosen);
      view->clearFocus();  // the look without focus is the one that mattered
      QCoreApplication::processEvents();
      // grab() renders the viewport into an image, so the sampled pixels are what would be drawn
      // on screen.
      const QImage picture = view->viewport()->grab().toImage();
      QList<bool> inColour;
      for (int row = 0; row < rows; ++row) {
        // Sample inside the second column's cell, away from grid and text.
        const QRect cell = view->visualRect(view->model()->index(row, 1));
        const QColor pixel = picture.pixelColor(cell.left() + 2, cell.center().y());
        inColour << (pixel.rgb() == selection.rgb());
      }
      // This records what the selection model holds, to show that the colour follows the chosen
      // row. value(0) gives row -1 if nothing is selected.
      chosenRows << view->selectionModel()->selectedRows().value(0).row();
      rowInSelectionColour << inColour;
    }
  });
  dialog.exec();
  // The three cameras of the default set give three choices.
  QCOMPARE(rowInSelectionColour.size(), 3);
  for (int chosen = 0; chosen < rowInSelectionColour.size(); ++chosen) {
    QCOMPARE(chosenRows.at(chosen), chosen);
    for (int row = 0; row < rowInSelectionColour.at(chosen).size(); ++row)
      QVERIFY2(rowInSelectionColour.at(chosen).at(row) == (row == chosen),
               qPrintable(QStringLiteral("chosen row %1, row %2").arg(chosen).arg(row)));
  }
}

QTEST_MAIN(TestCameraList)
#include "tst_cameralist.moc"
