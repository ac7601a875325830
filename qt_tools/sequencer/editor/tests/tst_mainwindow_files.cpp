#include <QtTest>
class TestMainWindowFiles : public QObject {
  Q_OBJECT
};
QTEST_MAIN(TestMainWindowFiles)
#include "tst_mainwindow_files.moc"
