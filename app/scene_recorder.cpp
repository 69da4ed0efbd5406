#include "scene_recorder.h"

#include <QAction>
#include <QActionGroup>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QMessageBox>
#include <QTimer>

#include "error_report.h"
#include "form1.h"
#include "formats/video_file.h"
#include "model/physics/constants.h"
#include "scene_image.h"
#include "study/experiment.h"
#include "text/locale_separator.h"
#include "text/number_text.h"
#include "view/video_frame.h"

namespace ringjump {

std::string RecordedPhase(const TModel& m) {
  if (m.DisForceOn) return "Pressed down by the DisForce";
  if (!(m.AttachedLoad <= LoadOffThreshold)) return "Weighted down";
  return LiftedOff(m) ? "In flight" : "On the floor";
}

namespace {

// How a way records, as its menu entry and the status bar say it.
QString HowItRecords(TRecording way) {
  if (way == TRecording::OnScreen) return QStringLiteral("as on screen");
  return QStringLiteral("in slow motion (%1x)")
      .arg(QString::fromStdString(FormatGeneral(1.0 / TSceneRecorder::SlowDown, UserDecimalSeparator())));
}

}  // namespace

TSceneRecorder::TSceneRecorder(TForm1& form) : QObject(&form), form_(form) {
  onScreen_ = new QAction(QStringLiteral("Record video ") + HowItRecords(TRecording::OnScreen), this);
  slowMotion_ = new QAction(QStringLiteral("Record video ") + HowItRecords(TRecording::SlowMotion), this);
  // One video at a time; none at all is allowed.
  auto* group = new QActionGroup(this);
  group->setExclusionPolicy(QActionGroup::ExclusionPolicy::ExclusiveOptional);
  form.Scene->setContextMenuPolicy(Qt::ActionsContextMenu);
  for (QAction* action : {onScreen_, slowMotion_}) {
    action->setCheckable(true);
    group->addAction(action);
    form.Scene->addAction(action);
    const TRecording way = action == onScreen_ ? TRecording::OnScreen : TRecording::SlowMotion;
    connect(action, &QAction::toggled, this, [this, way](bool on) {
      RunHandler([&] {
        if (on && way_ != way) {
          Finish();
          Start(way);
        } else if (!on && way_ == way) {
          Finish();
        }
      });
    });
  }
  clock_ = new QTimer(this);
  clock_->setTimerType(Qt::PreciseTimer);
  clock_->setInterval(1000 / Fps);
  connect(clock_, &QTimer::timeout, this, [this] { RunHandler([this] { ClockFrame(); }); });
  connect(&form, &TForm1::modelAdvanced, this, [this] { RunHandler([this] { SimulatedFrame(); }); });
  connect(&form, &TForm1::runStopped, this, [this] {
    onScreen_->setChecked(false);
    slowMotion_->setChecked(false);
  });
}

TSceneRecorder::~TSceneRecorder() = default;

QAction* TSceneRecorder::Action(TRecording way) const { return way == TRecording::OnScreen ? onScreen_ : slowMotion_; }

QString TSceneRecorder::Recording() const { return file_; }

void TSceneRecorder::Start(TRecording way) {
  // A new name each time, in the working folder, so that no video is overwritten.
  const QString stem =
      QDir::current().filePath(QDateTime::currentDateTime().toString(QStringLiteral("'ringjump-'yyyyMMdd-HHmmss")));
  QString name = stem + QStringLiteral(".mp4");
  for (int n = 2; QFileInfo::exists(name); ++n) name = stem + QStringLiteral("-%1.mp4").arg(n);
  const QImage& canvas = form_.Scene->Canvas();
  try {
    // H.264 takes even sizes: the scene less its odd last row or column.
    size_ = QSize(canvas.width() & ~1, canvas.height() & ~1);
    video_ = std::make_unique<TVideoWriter>(name.toStdString(), size_.width(), size_.height(), Fps);
  } catch (...) {
    const QSignalBlocker quiet(Action(way));
    Action(way)->setChecked(false);
    throw;
  }
  file_ = name;
  way_ = way;
  since_.start();
  clock_->start();
  due_ = Now();
  AddFramesDue();
  ShowMark();
  form_.Say(QStringLiteral("Recording %1 %2").arg(QFileInfo(name).fileName(), HowItRecords(way)));
}

QImage TSceneRecorder::CaptionedFrame() const {
  const QImage& canvas = form_.Scene->Canvas();
  // The video's size whatever the canvas's is now (a copy past its edge is black).
  QImage frame = canvas.copy(QRect(QPoint(0, 0), size_.isEmpty() ? canvas.size() : size_));
  const std::string sep = UserDecimalSeparator();
  const std::string plays =
      way_ == TRecording::OnScreen ? " (as on the screen)" : " (played at " + FormatGeneral(1.0 / SlowDown, sep) + "x)";
  const std::string status = form_.TimeLabel->text().toStdString() + "    " + form_.HeightLabel->text().toStdString() +
                             "    " + form_.VelLabel->text().toStdString();
  DrawVideoCaption(RecordedPhase(form_.Model) + plays, status, frame);
  return frame.convertToFormat(QImage::Format_RGB888);
}

// s on the recording's clock: simulated in slow motion, the clock's as on screen.
double TSceneRecorder::Now() const {
  return way_ == TRecording::SlowMotion ? form_.Model.SimTime : static_cast<double>(since_.elapsed()) / 1000.0;
}

// Every frame due by now, also those a late tick missed, shows the picture as it is.
void TSceneRecorder::AddFramesDue() {
  const double now = Now();
  if (now < due_) return;
  const double every = way_ == TRecording::SlowMotion ? 1.0 / (Fps * SlowDown) : 1.0 / Fps;  // s
  const QImage frame = CaptionedFrame();
  while (now >= due_) {
    video_->AddFrame(frame.constBits(), frame.bytesPerLine());
    due_ += every;
  }
}

void TSceneRecorder::SimulatedFrame() {
  if (video_ && way_ == TRecording::SlowMotion) AddFramesDue();
}

void TSceneRecorder::ClockFrame() {
  ShowMark();
  if (video_ && way_ == TRecording::OnScreen) AddFramesDue();
}

void TSceneRecorder::ShowMark() {
  if (!way_) {
    form_.Scene->SetMark({});
    return;
  }
  const qint64 seconds = since_.elapsed() / 1000;
  form_.Scene->SetMark(
      QStringLiteral("REC %1:%2 %3")
          .arg(seconds / 60)
          .arg(seconds % 60, 2, 10, QLatin1Char('0'))
          .arg(way_ == TRecording::OnScreen ? QStringLiteral("as on screen") : QStringLiteral("slow motion")));
}

void TSceneRecorder::Finish() {
  const QString file = file_;
  file_.clear();
  way_.reset();
  clock_->stop();
  ShowMark();
  std::unique_ptr<TVideoWriter> video = std::move(video_);
  if (!video) return;
  video->Commit();
  auto* box = new QMessageBox(QMessageBox::Information, QStringLiteral("ringjump"),
                              QStringLiteral("Video written: %1").arg(file), QMessageBox::Ok, &form_);
  box->setAttribute(Qt::WA_DeleteOnClose);
  box->open();
  form_.Say(QStringLiteral("Video written: %1").arg(file));
  emit recorded(file);
}

}  // namespace ringjump
