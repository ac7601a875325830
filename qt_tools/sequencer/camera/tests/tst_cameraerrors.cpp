// tst_cameraerrors.cpp - the error texts, checkCameraResult and the exception.
#include <QtTest>

#include "cameraerrors.h"

// Checks the camera error texts both as a table keyed by code and as the message of
// VexoCameraException, and checks that checkCameraResult returns quietly on 0 and throws on 122.
class TestCameraErrors : public QObject {
  Q_OBJECT

 private slots:
  void messageForCode_data();
  void messageForCode();
  void tableHoldsExactlyTheListedCodes();
  void successDoesNotThrow();
  void failureThrowsWithTheCodeText();
  void copyKeepsTheMessage();
};

// Each message is the table text followed by the code in parentheses. A code with no entry gets
// the unknown-error text: codes between entries (4, 10, 121), codes past the last (207, 9999) and
// negative codes other than -1. Code 0 has a text of its own even though it means success.
void TestCameraErrors::messageForCode_data() {
  QTest::addColumn<int>("code");
  QTest::addColumn<QString>("message");
  QTest::newRow("invalid handle") << 1 << "Invalid camera handle (1)";
  QTest::newRow("general error") << -1 << "General error message (-1)";
  QTest::newRow("colour mode") << 28 << "The selected Colormode is invalid. (28)";
  QTest::newRow("text kept as stored") << 30 << "Invalid mage size (30)";
  QTest::newRow("driver mismatch")
      << 2
      << "An IO request from the Vexo driver failed. Possibly the versions of the vexo_api.dll "
         "(API) and the driver file (vexo_usb.sys or vexo_eth.sys) do not match. (2)";
  QTest::newRow("transfer") << 178
                            << "ansfer error. Frequent ansfer errors can mostly be avoided by "
                               "reducing the pixel rate. (178)";
  QTest::newRow("last entry") << 206 << "The initialization of the sensor failed. (206)";
  QTest::newRow("success text") << 0 << "Function executed successfully (0)";
  QTest::newRow("unknown 4") << 4 << "Unknown Vexo error. (4)";
  QTest::newRow("unknown 10") << 10 << "Unknown Vexo error. (10)";
  QTest::newRow("unknown 121") << 121 << "Unknown Vexo error. (121)";
  QTest::newRow("unknown 207") << 207 << "Unknown Vexo error. (207)";
  QTest::newRow("unknown 9999") << 9999 << "Unknown Vexo error. (9999)";
  QTest::newRow("unknown negative") << -5 << "Unknown Vexo error. (-5)";
}

void TestCameraErrors::messageForCode() {
  QFETCH(int, code);
  QFETCH(QString, message);
  // what() hands back UTF-8 bytes, hence fromUtf8 before comparing with the expected QString.
  QCOMPARE(QString::fromUtf8(VexoCameraException(code).what()), message);
}

void TestCameraErrors::tableHoldsExactlyTheListedCodes() {
  // The hand-written list holds 35 codes, and 152 to 206 adds 55 more, which gives the 90 entries.
  // QMap keys come back in ascending order, so the expected list is built in that order.
  QCOMPARE(cameraErrorTexts.size(), 90);
  QList<int> expected = {-1,  0,   1,   2,   3,   11,  12,  15,  16,  17,  18,  28,
                         30,  32,  49,  50,  51,  52,  53,  108, 112, 113, 117, 118,
                         119, 120, 122, 123, 125, 127, 129, 140, 145, 148, 151};
  for (int code = 152; code <= 206; ++code) expected << code;
  QCOMPARE(cameraErrorTexts.keys(), expected);
  // The missing letters are part of the stored texts.
  QVERIFY(cameraErrorTexts.value(11).contains("regisy"));
  QVERIFY(cameraErrorTexts.value(158).contains("sucture"));
  QVERIFY(cameraErrorTexts.value(162).contains("conol"));
  QVERIFY(cameraErrorTexts.value(148).contains("a igger signal"));
  QCOMPARE(cameraErrorTexts.value(205),
           QString("The camera is busy ad cannot ansfer the requested image."));
}

void TestCameraErrors::successDoesNotThrow() {
  // A zero result must return normally. An exception escaping here would fail the test function.
  checkCameraResult(0, "..\\qt_tools\\sequencer\\vexocamera", "VexoCamera::setExposure", 1);
}

void TestCameraErrors::failureThrowsWithTheCodeText() {
  try {
    // Code 122 is in the table, so the thrown message is its text plus "(122)". QFAIL catches the
    // case where nothing is thrown.
    checkCameraResult(122, "..\\qt_tools\\sequencer\\sequencer", "Sequencer::selectFeature", 7);
    QFAIL("no exception");
  } catch (const VexoCameraException &failure) {
    QCOMPARE(QString::fromUtf8(failure.what()),
             QString("A timeout occurred. An image capturing process could not be terminated "
                     "within the allowable period. (122)"));
  }
}

void TestCameraErrors::copyKeepsTheMessage() {
  const VexoCameraException original(184);
  const VexoCameraException copy(original);
  QCOMPARE(QString(copy.what()), QString(original.what()));
  // This compares the two pointers, not the texts. Equal content at different addresses shows that
  // the copy holds its own buffer.
  QVERIFY(copy.what() != original.what());  // the copy owns its message
  // Reading through a std::exception reference checks that the overriding what() is the one
  // called.
  const std::exception &base = copy;
  QCOMPARE(QString(base.what()),
           QString("The camera's starter firmware is not compatible with the driver and needs to "
                   "be updated. (184)"));
}

QTEST_APPLESS_MAIN(TestCameraErrors)
#include "tst_cameraerrors.moc"
