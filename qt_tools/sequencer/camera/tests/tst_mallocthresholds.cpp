// Tests of pinMallocThresholds: picture-sized memory freed on short-lived
// threads goes back to the system instead of staying in their heaps.
#include <QTest>
#include <cstdlib>
#include <cstring>
#include <thread>
#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include "mallocthresholds.h"

namespace {

// Bytes the allocator holds in its heaps, in use or free (mapped blocks
// not counted: they go back when freed).
size_t heapBytes() {
#if defined(__GLIBC__)
  return mallinfo2().arena;
#else
  return 0;
#endif
}

// Allocates `bytes`, writes every page (as a frame copy does) and frees it.
void touchAndFree(size_t bytes) {
  char *block = static_cast<char *>(std::malloc(bytes));
  QVERIFY(block);
  std::memset(block, 0x5a, bytes);
  std::free(block);
}

}  // namespace

class TestMallocThresholds : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase() {
#if !defined(__GLIBC__) || defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    QSKIP("the allocator is not glibc's");
#endif
    vexo::pinMallocThresholds();
    vexo::pinMallocThresholds();  // once per process: a second call changes nothing
  }

  // A 20 MB block freed (a 20 MP raw frame; it would raise glibc's
  // thresholds to 20 and 40 MB), then pictures made and freed on threads
  // that end right after, as display and capture threads do: the heaps keep
  // none of them.
  void freedBlocksLeaveNoHeap_data() {
    QTest::addColumn<int>("pictureBytes");
    QTest::newRow("a display picture: 1.2 MB") << 1200 * 1000;
    QTest::newRow("a 1.3 MP colour frame: 4 MB") << 4 * 1000 * 1000;
    QTest::newRow("a 5 MP colour frame: 15 MB") << 15 * 1000 * 1000;
  }
  void freedBlocksLeaveNoHeap() {
    QFETCH(int, pictureBytes);
    touchAndFree(20 * 1000 * 1000);
    const size_t before = heapBytes();
    for (int thread = 0; thread < 8; ++thread) {
      std::thread([pictureBytes] {
        for (int i = 0; i < 4; ++i) touchAndFree(size_t(pictureBytes));
      }).join();
    }
    touchAndFree(size_t(pictureBytes));
    // A heap may keep up to the trim threshold (128 KiB) free at its top, and
    // a thread's new heap starts at 132 KiB; unpinned, a heap keeps whole
    // pictures.
    const size_t after = heapBytes();
    const size_t grown = after > before ? after - before : 0;
    QVERIFY2(grown < 512 * 1024,
             qPrintable(QStringLiteral("the heaps grew by %1 bytes").arg(grown)));
  }
};

QTEST_GUILESS_MAIN(TestMallocThresholds)
#include "tst_mallocthresholds.moc"
