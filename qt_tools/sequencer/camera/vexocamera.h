// vexocamera.h - one opened camera of the sequencer editor: its image ring,
// live capture and trigger control, capture thread, event watchers, the
// configuration file and every setting accessor.
//
// Threads: every public operation runs in the GUI thread, except
// waitForNextImage() (the capture thread) and trigger() (the auto-trigger
// thread). Library failures leave as VexoCameraException unless a function
// says otherwise.
#pragma once

#include <QImage>
#include <QMap>
#include <QObject>
#include <QPoint>
#include <QRect>
#include <QSharedPointer>
#include <QSize>
#include <QString>
#include <QThread>
#include <QVector>
#include <atomic>
#include <map>
#include <mutex>
#include <vector>

#include "frameclock.h"
#include "frametap.h"
#include "stoppablethread.h"
#include "vexo_api.h"

class VexoCamera;
class VexoEventThread;

// The camera's frame loop: waits for filled buffers and hands the produced
// frames on, at most one per 30 ms.
class VexoCaptureThread : public StoppableThread {
  Q_OBJECT

 public:
  explicit VexoCaptureThread(VexoCamera *camera);

  // start(), stop() and join(): StoppableThread. A stop ends the loop after
  // its current pass.

 signals:
  // Capture thread: a filled buffer turned into an RGB image.
  void newImageCaptured(QSharedPointer<QImage> image);

 protected:
  void run() override;

 private:
  VexoCamera *const m_camera;  // owns this thread
};

// The three limits of the frame rate in frames per second.
struct FramerateRange {
  double minimum = 0.0;    // 1 / longest frame time
  double maximum = 0.0;    // 1 / shortest frame time
  double increment = 0.0;  // 1 / frame-time increment
};

class VexoCamera : public QObject {
  Q_OBJECT

 public:
  // Live capture on with software triggers (one frame per trigger()).
  static constexpr int kSoftwareTriggerMode = VEXO_TRIGGER_SOFTWARE;
  static constexpr int kRingSize = 32;
  static constexpr double kFrameIntervalMs = 30.0;
  // The QImage text key of a frame's sequencer set (a decimal number).
  static constexpr const char *kFrameSetKey = "sequencerSet";

  // Opens the camera with this device id and prepares it (frame rate 30,
  // ring of 32 buffers, colour mode RGB24, removal and reconnection
  // watchers). Throws VexoCameraException; whatever was set up before the
  // failure is released again and the camera is closed.
  explicit VexoCamera(int deviceId);
  // Stops the capture thread, live capture and the watchers, frees the ring
  // and closes the camera. Failures are reported with qWarning.
  ~VexoCamera() override;

  int handle() const { return m_handle; }
  int deviceId() const { return m_deviceId; }
  QString getName();
  bool isMemoryModeEnabled();
  bool isSequencerSupported();
  bool isSequencerEnabled();

  // Acquisition (Part of the camera's working state).
  void configurate();
  void enableLiveVideo(bool enable);
  bool isLiveVideoEnabled();
  void setTriggerMode(int mode, bool keepLive);
  void trigger();
  // The next frame or a null pointer; capture thread only; never throws.
  QSharedPointer<QImage> waitForNextImage();
  void setImageFormat(int format);

  // Image ring.
  std::map<int, char *> allocImageBuffers();
  void freeImageBuffers(std::map<int, char *> &buffers);
  void reallocImageBuffers();
  // The ring as it stands: buffer id -> address (null once freed). GUI
  // thread only; the addresses belong to the library.
  const std::map<int, char *> &imageBuffers() const { return m_imageBuffers; }

  // Camera configuration file (written and read by the library).
  void parameterSetSave(const QString &path);
  void parameterSetLoad(const QString &path);

  // AOI.
  QRect aoi();
  void setAoi(const QRect &rect);
  QPoint aoiOffset();
  void setAoiOffset(const QPoint &offset);
  QPoint aoiOffsetMinimum();
  QPoint aoiOffsetMaximum();
  QSize aoiSizeMinimum();
  QSize aoiSizeMaximum();
  QSize aoiPosIncrement();
  QSize aoiSizeIncrement();

  // Binning and subsampling: factor bits of the mode words (0 = 1x).
  int horizontalBinning();
  int verticalBinning();
  QMap<int, QString> supportedHorizontalBinning();
  QMap<int, QString> supportedVerticalBinning();
  // Each setter changes its own direction's factor and keeps the other's.
  void setHorizontalBinning(int mode);
  void setVerticalBinning(int mode);
  int horizontalSubsampling();
  int verticalSubsampling();
  QMap<int, QString> supportedHorizontalSubsampling();
  QMap<int, QString> supportedVerticalSubsampling();
  void setHorizontalSubsampling(int mode);
  void setVerticalSubsampling(int mode);

  // Pixel clock, MHz.
  int pixelClock();
  QList<int> pixelClockGetList();
  VexoPixelClockRange pixelClockRange();
  void setPixelClock(int mhz);

  // Frame rate, frames per second.
  double framerate();
  double setFramerate(double fps);
  FramerateRange framerateRange();

  // Exposure, milliseconds.
  double exposure();
  double exposureMinimum();
  double exposureMaximum();
  double exposureIncrement();
  // The longest exposure the camera allows at `fps` frames per second, read
  // off its range at the present rate: an exposure lasts at most a frame
  // period less the camera's fixed readout margin, which that range shows.
  // With long exposure on the range does not depend on the rate. Does not
  // change the camera's rate.
  double exposureMaximumAt(double fps);
  void setExposure(double ms);
  bool exposureLongEnabled();
  void setExposureLongEnabled(bool enable);

  // Gain: library gain values. The getters here and of binning and
  // subsampling throw only for a removed camera.
  int masterGain();
  int redGain();
  int greenGain();
  int blueGain();
  void setGain(int master, int red, int green, int blue);
  bool isMasterGainSupported();
  bool isColorGainSupported();

  // Flash, microseconds.
  int flashMode();
  void setFlashMode(int mode);
  int flashDelay();
  int flashDuration();
  void setFlashDelay(int delay);
  void setFlashDuration(int duration);
  int flashDelayMin();
  int flashDurationMin();
  int flashDelayMax();
  int flashDurationMax();
  int flashDelayInc();
  int flashDurationInc();

  // Sequencer path of the selected set.
  VexoSequencerPath activePath();
  void setActivePath(int pathIndex, int nextSet, int triggerSource);

  // The wait timeout of waitForNextImage for a frame rate: twice the frame
  // period in whole milliseconds (66 at 30 fps).
  static quint32 waitTimeoutMs(double fps);

  // Every frame the capture thread takes goes to each added tap as well
  // (the recorder, the set previews), before the display gate. Any thread;
  // when removeFrameTap returns the capture thread no longer uses that tap.
  // Adding a tap twice or removing one never added changes nothing.
  void addFrameTap(FrameTap *tap);
  void removeFrameTap(FrameTap *tap);

  // Test seam: the clock behind the 30 ms frame gates. Call only while the
  // capture thread is stopped.
  void setFrameClock(FrameClockSource clock);
  FrameClockSource frameClock() const { return m_frameTimer.source(); }

 signals:
  // GUI thread: relayed from the removal and reconnection watchers.
  void cameraRemoved();
  void cameraReconnected();
  // Capture thread (at most one every 30 ms): receivers in the GUI thread
  // get it queued.
  void imageCaptured(QSharedPointer<QImage> image);
  // GUI thread: emitted by the setters that changed the value.
  void imageSizeChanged();
  void framerateChanged();
  void pixelclockChanged();
  void gainChanged();
  void exposureChanged();
  void newFramerate(double fps);
  // Capture thread: the sequencer set the last delivered frame was taken
  // with, just before imageCaptured. The frame carries it as well, as its
  // text kFrameSetKey (the display tells it when it shows the frame).
  void activeSetChanged(int nActiveSetId);

 private slots:
  void cameraRemovedEvent();
  void cameraReconnectedEvent();
  void imageCapturedEvent(QSharedPointer<QImage> image);

 private:
  friend class VexoCaptureThread;

  void parameterSetLoadInternal(const QString &path);
  // Sets the capture thread's stop flag and joins it.
  void stopCaptureThread();
  // Joins a running capture thread, restarts the frame timer and starts the
  // thread: the timer and the ring change only while the thread is stopped.
  void startCaptureThread();
  // The frame wait; *waitFailed tells the loop that the library refused the
  // wait at once (not a timeout), so that it does not spin.
  QSharedPointer<QImage> nextImage(bool *waitFailed);
  // A filled memory's layout: the image within both the AOI and the memory
  // (never read past the memory, even when the AOI was changed behind our
  // back), its bits per pixel and bytes per row.
  struct FrameLayout {
    int width = 0, height = 0, bitsPerPixel = 0, pitch = 0;
  };
  FrameLayout frameLayout(const char *memory, int id);
  QSharedPointer<QImage> copyFrame(const char *memory, const FrameLayout &layout, int sequencerSet);
  QImage takePooledFrame(int width, int height, int *slot);
  void tapFrame(const VexoImageInfo &info, const char *memory, const FrameLayout &layout);
  QMap<int, QString> supportedFactors(int supportedWord, bool horizontal);
  // The answer of a query that returns a value (gain, factor word); throws
  // VexoCameraException(VEXO_CAMERA_NOT_PRESENT) when it is the removed
  // camera's answer.
  int queriedValue(int answer);
  VexoFlashParams flashParams(uint32_t command);
  void releaseAfterFailedConstruction();

  int m_handle;
  QSharedPointer<VexoEventThread> m_removalWatcher;
  QSharedPointer<VexoEventThread> m_reconnectionWatcher;
  QSharedPointer<VexoCaptureThread> m_captureThread;
  const int m_deviceId;
  // Buffer id -> address; changed only while the capture thread is stopped.
  std::map<int, char *> m_imageBuffers;
  // Written by the GUI thread, read by the capture thread for the timeout.
  std::atomic<double> m_framerate{30.0};
  // Paces frame production; changed only while the capture thread is
  // stopped, used by the capture thread while it runs.
  FrameTimer m_frameTimer;
  // Frame images whose pixels are reused once no frame holds them (the frame
  // on its way to the display, the one it scales, the one being copied).
  // Used by whichever thread runs the frame loop.
  static constexpr int kFramePoolSize = 3;
  QVector<QImage> m_framePool;
  // Held by the capture thread while it hands a frame to the taps.
  std::mutex m_frameTapMutex;
  std::vector<FrameTap *> m_frameTaps;
};

Q_DECLARE_METATYPE(QSharedPointer<QImage>)
