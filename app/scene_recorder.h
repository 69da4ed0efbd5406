#pragma once
// The scene view's context menu records the picture into a video, in one
// of two ways: as the screen shows it (a frame every 1/30 s of the clock),
// or in slow motion of the simulated time (a frame every 1/(30 SlowDown) s
// of it, whether the ring runs, takes a batch or a step). Each frame has a
// caption with the ring's phase, how the video plays and the status texts;
// the scene shows a red mark and the time recorded meanwhile. Stop, or
// unchecking, ends the video; its file name is shown then.

#include <QElapsedTimer>
#include <QImage>
#include <QObject>
#include <QSize>
#include <QString>
#include <memory>
#include <optional>
#include <string>

#include "model/ring.h"

class QAction;
class QTimer;

namespace ringjump {

class TForm1;
class TVideoWriter;

enum class TRecording { OnScreen, SlowMotion };

// What the ring is doing, as the window's switches and its lift-off tell:
// the first words of a recorded frame's caption.
std::string RecordedPhase(const TModel& m);

class TSceneRecorder : public QObject {
  Q_OBJECT

 public:
  // Adds the entries to the form's scene view and follows the form's model.
  explicit TSceneRecorder(TForm1& form);
  ~TSceneRecorder() override;

  // Frames per second of playback.
  static constexpr int Fps = 30;
  // Slow motion plays the simulated time this many times slower.
  static constexpr int SlowDown = 10;

  QAction* Action(TRecording way = TRecording::SlowMotion) const;
  // The video being written, empty when none is.
  QString Recording() const;
  // The frame a video takes now: the scene with its caption.
  QImage CaptionedFrame() const;

 signals:
  // A video was put in place.
  void recorded(const QString& file);

 private:
  void Start(TRecording way);
  void Finish();
  void SimulatedFrame();
  void ClockFrame();
  double Now() const;
  void AddFramesDue();
  void ShowMark();

  TForm1& form_;
  QAction* onScreen_ = nullptr;
  QAction* slowMotion_ = nullptr;
  QTimer* clock_ = nullptr;  // frames as on screen, and the mark's time
  QElapsedTimer since_;      // the recording's clock
  std::unique_ptr<TVideoWriter> video_;
  std::optional<TRecording> way_;
  QString file_;
  QSize size_;      // px of the video, even
  double due_ = 0;  // s of the next frame: simulated time in slow motion, the clock's on screen
};

}  // namespace ringjump
