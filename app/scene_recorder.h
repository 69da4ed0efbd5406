#pragma once
// "Record video" in the scene view's context menu: while it is checked,
// the scene view's picture goes into a video at the frame rate of the
// simulated time (a second of video for a simulated second), whether the
// ring runs (Start), takes a batch (MoreSteps) or a step. Stop ends the
// video; its file name is shown then.

#include <QObject>
#include <QSize>
#include <QString>
#include <memory>

class QAction;

namespace ringjump {

class TForm1;
class TVideoWriter;

class TSceneRecorder : public QObject {
  Q_OBJECT

 public:
  // Adds the entry to the form's scene view and follows the form's model.
  explicit TSceneRecorder(TForm1& form);
  ~TSceneRecorder() override;

  // Frames per second of playback and of simulated time alike.
  static constexpr int Fps = 30;

  QAction* Action() const { return action_; }
  // The video being written, empty when none is.
  QString Recording() const;

 signals:
  // A video was put in place.
  void recorded(const QString& file);

 private:
  void Start();
  void Finish();
  void Frame();

  TForm1& form_;
  QAction* action_ = nullptr;
  std::unique_ptr<TVideoWriter> video_;
  QString file_;
  QSize size_;      // px of the video, even
  double due_ = 0;  // s of simulated time of the next frame
};

}  // namespace ringjump
