// vexocamera.cpp - the opened camera: construction, image ring, capture
// thread, live and trigger control, configuration file and settings.
#include "vexocamera.h"

#include <QMetaType>
#include <QScopeGuard>
#include <QtGlobal>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>
#include <vector>

#include "cameraerrors.h"
#include "mallocthresholds.h"
#include "vexowindowseventthread.h"

namespace {

const char kSourceFile[] = "..\\qt_tools\\sequencer\\vexocamera";

#define CHECK(call, function) checkCameraResult((call), kSourceFile, function, __LINE__)

constexpr int kColorModeRgb24 = VEXO_CM_RGB8_PACKED;  // 129: red, green, blue
constexpr int kBitsPerPixel = 24;
void registerFrameType() {
  static const int id = qRegisterMetaType<QSharedPointer<QImage>>("QSharedPointer<QImage>");
  (void)id;
}

}  // namespace

// ---------------------------------------------------------------------------
// Capture thread

VexoCaptureThread::VexoCaptureThread(VexoCamera *camera) : m_camera(camera) {}

void VexoCaptureThread::run() {
  RunScope scope(*this);
  // Not started: the first frame of a run is always emitted; the gate
  // paces the frames after it.
  FrameTimer sinceEmission(m_camera->frameClock());
  while (!stopRequested()) {
    QSharedPointer<QImage> frame;
    bool waitFailed = false;
    try {
      frame = m_camera->nextImage(&waitFailed);
    } catch (const std::exception &) {
      // nextImage never throws; nothing reaches here in practice.
    }
    if (frame && double(sinceEmission.elapsedMs()) > VexoCamera::kFrameIntervalMs) {
      emit newImageCaptured(frame);
      sinceEmission.start();
    } else if (waitFailed) {
      // The library refused the wait at once (camera gone, capture
      // stopped): pause instead of spinning, as long as a timed-out wait
      // would have taken, at most 50 ms.
      QThread::msleep(qMin<quint32>(VexoCamera::waitTimeoutMs(m_camera->m_framerate.load()), 50));
    }
  }
}

// ---------------------------------------------------------------------------
// Construction and destruction

VexoCamera::VexoCamera(int deviceId)
    : QObject(nullptr), m_handle(deviceId | VEXO_OPEN_BY_DEVICE_ID), m_deviceId(deviceId) {
  registerFrameType();
  // Frames and their pictures are megabytes each and made on threads that
  // come and go: see mallocthresholds.h.
  vexo::pinMallocThresholds();
  CHECK(cl_open_camera(&m_handle, nullptr), "VexoCamera::VexoCamera");
  try {
    configurate();

    // Connected before they start, so that no early event is lost.
    m_removalWatcher = QSharedPointer<VexoWindowsEventThread>::create(m_handle, VEXO_EVENT_REMOVE);
    connect(m_removalWatcher.data(), &VexoEventThread::eventEmitted, this,
            &VexoCamera::cameraRemovedEvent);
    m_removalWatcher->start();

    m_reconnectionWatcher =
        QSharedPointer<VexoWindowsEventThread>::create(m_handle, VEXO_EVENT_DEVICE_RECONNECTED);
    connect(m_reconnectionWatcher.data(), &VexoEventThread::eventEmitted, this,
            &VexoCamera::cameraReconnectedEvent);
    m_reconnectionWatcher->start();

    m_captureThread = QSharedPointer<VexoCaptureThread>::create(this);
    connect(m_captureThread.data(), &VexoCaptureThread::newImageCaptured, this,
            &VexoCamera::imageCapturedEvent, Qt::DirectConnection);
  } catch (...) {
    releaseAfterFailedConstruction();
    throw;
  }
  m_frameTimer.start();
}

void VexoCamera::releaseAfterFailedConstruction() {
  // Watchers: the shared pointers join them and undo their registration.
  m_reconnectionWatcher.reset();
  m_removalWatcher.reset();
  try {
    freeImageBuffers(m_imageBuffers);
  } catch (const std::exception &failure) {
    qWarning("Camera %d: freeing the image ring failed: %s", m_deviceId, failure.what());
  }
  cl_close_camera(m_handle);
}

VexoCamera::~VexoCamera() {
  if (m_captureThread) stopCaptureThread();
  try {
    if (isLiveVideoEnabled()) enableLiveVideo(false);
  } catch (const VexoCameraException &) {
    // A failing stop must not keep the camera from being closed.
  }
  try {
    freeImageBuffers(m_imageBuffers);
  } catch (const std::exception &failure) {
    qWarning("Camera %d: freeing the image ring failed: %s", m_deviceId, failure.what());
  }
  for (const auto &watcher : {m_removalWatcher, m_reconnectionWatcher}) {
    watcher->stop();
    watcher->join();
    try {
      watcher->disconnectEvent();
    } catch (const std::exception &failure) {
      qWarning("Camera %d: unregistering event %d failed: %s", m_deviceId, watcher->event(),
               failure.what());
    }
  }
  try {
    CHECK(cl_close_camera(m_handle), "VexoCamera::~VexoCamera");
  } catch (const std::exception &failure) {
    qWarning("Camera %d: closing failed: %s", m_deviceId, failure.what());
  }
}

// ---------------------------------------------------------------------------
// Identity and modes

QString VexoCamera::getName() {
  int32_t count = 0;
  CHECK(cl_get_number_of_cameras(&count), "VexoCamera::getName");
  if (count < 1) return QString();
  std::vector<char> record(VEXO_CAMERA_LIST_SIZE(count));
  auto *list = reinterpret_cast<VexoCameraList *>(record.data());
  list->count = count;
  CHECK(cl_get_camera_list(list), "VexoCamera::getName");
  const int filled = qBound(0, list->count, count);  // never read past the record
  for (int i = 0; i < filled; ++i) {
    const VexoCameraListEntry &entry = list->entries[i];
    if (int(entry.device_id) == m_deviceId) {
      const size_t room = sizeof(VexoCameraListEntry) - offsetof(VexoCameraListEntry, full_model);
      return QString::fromLatin1(entry.full_model, int(strnlen(entry.full_model, room)));
    }
  }
  return QString();
}

bool VexoCamera::isMemoryModeEnabled() {
  uint32_t value = 0;
  CHECK(cl_device_config(m_handle, VEXO_DEVICE_CONFIG_GET_MEMORY_MODE, &value, sizeof(value)),
        "VexoCamera::isMemoryModeEnabled");
  return value == 1;
}

bool VexoCamera::isSequencerSupported() {
  int32_t value = 0;
  CHECK(cl_sequencer(m_handle, VEXO_SEQ_GET_SUPPORTED, &value, sizeof(value)),
        "VexoCamera::isSequencerSupported");
  return value == 1;
}

bool VexoCamera::isSequencerEnabled() {
  int32_t value = 0;
  CHECK(cl_sequencer(m_handle, VEXO_SEQ_GET_MODE, &value, sizeof(value)),
        "VexoCamera::isSequencerEnabled");
  return value == 1;
}

// ---------------------------------------------------------------------------
// Acquisition

void VexoCamera::configurate() {
  setFramerate(30.0);
  m_imageBuffers = allocImageBuffers();
  CHECK(cl_color_mode(m_handle, kColorModeRgb24), "VexoCamera::configurate");
}

void VexoCamera::stopCaptureThread() {
  m_captureThread->stop();
  m_captureThread->join();
}

void VexoCamera::startCaptureThread() {
  stopCaptureThread();
  // The gate paces consecutive frames; the first frame after a start is
  // always shown (a started timer would drop a frame that comes within
  // 30 ms, the first triggered frame of a sequence run among them).
  m_frameTimer.invalidate();
  m_captureThread->start(QThread::InheritPriority);
}

bool VexoCamera::isLiveVideoEnabled() {
  return cl_start_live(m_handle, VEXO_GET_CURRENT) == 1;
}

void VexoCamera::enableLiveVideo(bool enable) {
  if (enable) {
    if (isLiveVideoEnabled()) return;
    CHECK(cl_start_live(m_handle, VEXO_DONT_WAIT), "VexoCamera::enableLiveVideo");
    startCaptureThread();
  } else {
    if (!isLiveVideoEnabled()) return;
    // The stop request goes first: stopping live capture ends the thread's
    // frame wait, and the thread must not begin another one, which would
    // hold up the join for a whole wait timeout.
    m_captureThread->stop();
    const int result = cl_stop_live(m_handle, VEXO_FORCE_VIDEO_STOP);
    stopCaptureThread();
    m_frameTimer.invalidate();
    CHECK(result, "VexoCamera::enableLiveVideo");
  }
}

void VexoCamera::setTriggerMode(int mode, bool keepLive) {
  bool wasLive = false;
  if (keepLive && isLiveVideoEnabled()) {
    enableLiveVideo(false);
    wasLive = true;
  }
  CHECK(cl_set_trigger_mode(m_handle, mode), "VexoCamera::setTriggerMode");
  if (keepLive) enableLiveVideo(wasLive);
}

void VexoCamera::trigger() {
  CHECK(cl_force_trigger(m_handle), "VexoCamera::trigger");
}

quint32 VexoCamera::waitTimeoutMs(double fps) {
  const double timeout = 1000.0 / fps * 2.0;
  // A rate the library should never report (0, negative, NaN) must not make
  // the conversion undefined; one minute bounds the wait.
  if (!(timeout >= 0.0)) return 60000;
  return timeout > 60000.0 ? 60000u : quint32(timeout);
}

void VexoCamera::setFrameClock(FrameClockSource source) {
  m_frameTimer.setSource(source);
  if (m_frameTimer.isValid()) m_frameTimer.start();  // a start on the old clock means nothing now
}

QSharedPointer<QImage> VexoCamera::waitForNextImage() {
  bool waitFailed = false;
  return nextImage(&waitFailed);
}

QSharedPointer<QImage> VexoCamera::nextImage(bool *waitFailed) {
  const quint32 timeout = waitTimeoutMs(m_framerate.load());
  char *memory = nullptr;
  int32_t id = 0;
  QSharedPointer<QImage> frame;
  const int waited = cl_wait_for_next_image(m_handle, timeout, &memory, &id);
  *waitFailed = waited != 0 && waited != VEXO_TIMED_OUT;
  if (waited != 0) return frame;  // a timeout or a refused wait: no frame
  try {
    const auto buffer = m_imageBuffers.find(id);
    const bool known = buffer != m_imageBuffers.end() && buffer->second != nullptr;
    const bool shown = known && double(m_frameTimer.elapsedMs()) > kFrameIntervalMs;
    std::lock_guard<std::mutex> tapLock(m_frameTapMutex);
    if (shown || (known && !m_frameTaps.empty())) {
      VexoImageInfo info;
      std::memset(&info, 0, sizeof(info));
      CHECK(cl_get_image_info(m_handle, id, &info, sizeof(info)), "VexoCamera::waitForNextImage");
      const FrameLayout layout = frameLayout(memory, id);
      if (!m_frameTaps.empty()) tapFrame(info, memory, layout);
      if (shown) {
        m_frameTimer.start();
        emit activeSetChanged(int(info.sequencer_set));
        frame = copyFrame(memory, layout, int(info.sequencer_set));
      }
    }
  } catch (const std::exception &) {
    frame.reset();
  }
  cl_unlock_buffer(m_handle, id, memory);
  return frame;
}

void VexoCamera::addFrameTap(FrameTap *tap) {
  std::lock_guard<std::mutex> lock(m_frameTapMutex);
  if (tap && std::find(m_frameTaps.begin(), m_frameTaps.end(), tap) == m_frameTaps.end())
    m_frameTaps.push_back(tap);
}

void VexoCamera::removeFrameTap(FrameTap *tap) {
  std::lock_guard<std::mutex> lock(m_frameTapMutex);
  m_frameTaps.erase(std::remove(m_frameTaps.begin(), m_frameTaps.end(), tap), m_frameTaps.end());
}

VexoCamera::FrameLayout VexoCamera::frameLayout(const char *memory, int id) {
  const QRect area = aoi();
  int32_t memoryWidth = 0, memoryHeight = 0, bitsPerPixel = 0, pitch = 0;
  CHECK(cl_inquire_image_mem(m_handle, const_cast<char *>(memory), id, &memoryWidth, &memoryHeight,
                             &bitsPerPixel, &pitch),
        "VexoCamera::waitForNextImage");
  return {qMin(area.width(), memoryWidth), qMin(area.height(), memoryHeight), bitsPerPixel, pitch};
}

// Hands every frame, not only the shown ones, to the taps with the memory's
// own layout; each tap copies what it keeps.
void VexoCamera::tapFrame(const VexoImageInfo &info, const char *memory,
                          const FrameLayout &layout) {
  for (FrameTap *tap : m_frameTaps)
    tap->frameArrived(info, memory, layout.width, layout.height, layout.bitsPerPixel, layout.pitch);
}

// Copies the filled buffer into a new RGB image. Both sides may pad their
// rows (the library's and QImage's rows are both 4-byte aligned), so rows are
// copied one by one with each side's pitch unless the pitches agree.
QSharedPointer<QImage> VexoCamera::copyFrame(const char *memory, const FrameLayout &layout,
                                             int sequencerSet) {
  const int width = layout.width, height = layout.height, pitch = layout.pitch;
  const qsizetype rowBytes = qsizetype(width) * 3;
  if (width <= 0 || height <= 0 || layout.bitsPerPixel != kBitsPerPixel || pitch < rowBytes)
    return QSharedPointer<QImage>();
  int slot = -1;
  QImage image = takePooledFrame(width, height, &slot);
  if (image.isNull()) return QSharedPointer<QImage>();
  uchar *target = image.bits();
  const qsizetype targetPitch = image.bytesPerLine();
  if (targetPitch == pitch) {
    std::memcpy(target, memory, size_t(pitch) * size_t(height - 1) + size_t(rowBytes));
  } else {
    for (int row = 0; row < height; ++row)
      std::memcpy(target + row * targetPitch, memory + qsizetype(row) * pitch, size_t(rowBytes));
  }
  image.setText(QLatin1String(kFrameSetKey), QString::number(sequencerSet));
  if (slot >= 0) m_framePool[slot] = image;
  return QSharedPointer<QImage>::create(std::move(image));
}

// An image of the frame's size whose pixels nobody holds any more, taken
// out of the pool when one is free (*slot: where it goes back, -1 for none).
// A frame of 32 MB or more (12 MP and up) is mapped fresh by the allocator
// every time, and touching its new pages costs more than the copy; a pooled
// image keeps its pages. Taken out, the image is the only user of its pixels
// and can be written without a copy; put back (m_framePool[*slot] = image),
// the pool holds a shallow copy whose pixels are free again once every frame
// made from them is gone.
QImage VexoCamera::takePooledFrame(int width, int height, int *slot) {
  const QSize size(width, height);
  *slot = -1;
#if defined(__SANITIZE_THREAD__)
  // ThreadSanitizer cannot see Qt's reference counts (Qt is not built with
  // it), so it would take every reuse of pooled pixels, freed by another
  // thread, for a race, and its report on a frame-sized copy never ends:
  // under it every frame gets fresh memory.
  return QImage(width, height, QImage::Format_RGB888);
#endif
  for (int i = 0; i < m_framePool.size(); ++i) {
    if (m_framePool[i].size() == size && m_framePool[i].isDetached()) {
      *slot = i;
      return std::exchange(m_framePool[i], QImage());
    }
  }
  QImage image(width, height, QImage::Format_RGB888);
  if (image.isNull()) return image;
  // An entry of another size (or an empty one) gives way; else the pool grows
  // up to its size.
  for (int i = 0; i < m_framePool.size() && *slot < 0; ++i)
    if (m_framePool[i].size() != size) *slot = i;
  if (*slot < 0 && m_framePool.size() < kFramePoolSize) {
    m_framePool.push_back(QImage());
    *slot = m_framePool.size() - 1;
  }
  return image;
}

void VexoCamera::setImageFormat(int format) {
  stopCaptureThread();
  // A refused format (the camera removed, say) keeps the old size: capture
  // goes on as before.
  auto resumeCapture = qScopeGuard([this] { startCaptureThread(); });
  m_frameTimer.invalidate();
  int32_t value = format;
  CHECK(cl_image_format(m_handle, VEXO_IMGFRMT_SET_FORMAT, &value, sizeof(value)),
        "VexoCamera::setImageFormat");
  resumeCapture.dismiss();
  reallocImageBuffers();
  emit imageSizeChanged();
  startCaptureThread();
}

// ---------------------------------------------------------------------------
// Image ring

std::map<int, char *> VexoCamera::allocImageBuffers() {
  std::map<int, char *> buffers;
  try {
    for (int i = 0; i < kRingSize; ++i) {
      const QRect area = aoi();
      char *memory = nullptr;
      int32_t id = 0;
      CHECK(cl_alloc_image_mem(m_handle, area.width(), area.height(), kBitsPerPixel, &memory, &id),
            "VexoCamera::allocImageBuffers");
      buffers[id] = memory;
      CHECK(cl_add_buffer(m_handle, memory, id), "VexoCamera::allocImageBuffers");
      cl_unlock_buffer(m_handle, id, memory);
    }
    CHECK(cl_init_image_queue(m_handle, 0), "VexoCamera::allocImageBuffers");
  } catch (...) {
    // Give back the part of the ring that was built; the caller gets none.
    cl_clear_buffers(m_handle);
    for (const auto &buffer : buffers) cl_free_image_mem(m_handle, buffer.second, buffer.first);
    throw;
  }
  return buffers;
}

void VexoCamera::freeImageBuffers(std::map<int, char *> &buffers) {
  for (auto &buffer : buffers) {
    if (!buffer.second) continue;  // freed before
    CHECK(cl_free_image_mem(m_handle, buffer.second, buffer.first), "VexoCamera::freeImageBuffers");
    buffer.second = nullptr;
  }
}

void VexoCamera::reallocImageBuffers() {
  // The ring changes only while the capture thread is stopped, also when it
  // was left running with live capture off.
  stopCaptureThread();
  const bool wasLive = isLiveVideoEnabled();
  if (wasLive) {
    while (isLiveVideoEnabled()) enableLiveVideo(false);
  }
  CHECK(cl_clear_buffers(m_handle), "VexoCamera::reallocImageBuffers");
  freeImageBuffers(m_imageBuffers);
  m_imageBuffers.clear();
  m_imageBuffers = allocImageBuffers();
  if (wasLive && !isLiveVideoEnabled()) {
    CHECK(cl_start_live(m_handle, VEXO_DONT_WAIT), "VexoCamera::reallocImageBuffers");
    startCaptureThread();
  }
}

// ---------------------------------------------------------------------------
// Configuration file

void VexoCamera::parameterSetSave(const QString &path) {
  QString text = path;  // utf16() is zero-terminated
  CHECK(cl_parameter_set(m_handle, VEXO_PARAMETER_SAVE_FILE, const_cast<ushort *>(text.utf16()), 0),
        "VexoCamera::parameterSetSave");
}

void VexoCamera::parameterSetLoad(const QString &path) {
  parameterSetLoadInternal(path);
}

void VexoCamera::parameterSetLoadInternal(const QString &path) {
  const bool wasLive = isLiveVideoEnabled();
  if (wasLive) enableLiveVideo(false);
  QString text = path;
  void *data = text.isEmpty() ? nullptr : const_cast<ushort *>(text.utf16());
  {
    // A refused file leaves the camera as it was: live video goes on too.
    auto resumeLive = qScopeGuard([this, wasLive] {
      try {
        enableLiveVideo(wasLive);
      } catch (const VexoCameraException &) {
        // The refusal below is the failure to report.
      }
    });
    CHECK(cl_parameter_set(m_handle, VEXO_PARAMETER_LOAD_FILE, data, 0),
          "VexoCamera::parameterSetLoadInternal");
    resumeLive.dismiss();
  }
  CHECK(cl_color_mode(m_handle, kColorModeRgb24), "VexoCamera::parameterSetLoadInternal");
  reallocImageBuffers();
  setTriggerMode(kSoftwareTriggerMode, true);
  enableLiveVideo(wasLive);
}

// ---------------------------------------------------------------------------
// Slots

void VexoCamera::cameraRemovedEvent() {
  emit cameraRemoved();
}

void VexoCamera::cameraReconnectedEvent() {
  emit cameraReconnected();
}

void VexoCamera::imageCapturedEvent(QSharedPointer<QImage> image) {
  emit imageCaptured(image);
}
