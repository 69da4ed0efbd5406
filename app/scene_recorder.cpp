#include "scene_recorder.h"

#include <QAction>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QMessageBox>

#include "error_report.h"
#include "form1.h"
#include "formats/video_file.h"
#include "scene_image.h"

namespace ringjump {

TSceneRecorder::TSceneRecorder(TForm1& form) : QObject(&form), form_(form) {
  action_ = new QAction(QStringLiteral("Record video"), this);
  action_->setCheckable(true);
  form.Scene->setContextMenuPolicy(Qt::ActionsContextMenu);
  form.Scene->addAction(action_);
  connect(action_, &QAction::toggled, this, [this](bool on) {
    RunHandler([&] {
      if (on == !file_.isEmpty()) return;
      if (on)
        Start();
      else
        Finish();
    });
  });
  connect(&form, &TForm1::modelAdvanced, this, [this] { RunHandler([this] { Frame(); }); });
  connect(&form, &TForm1::runStopped, this, [this] { action_->setChecked(false); });
}

TSceneRecorder::~TSceneRecorder() = default;

QString TSceneRecorder::Recording() const { return file_; }

void TSceneRecorder::Start() {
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
    const QSignalBlocker quiet(action_);
    action_->setChecked(false);
    throw;
  }
  file_ = name;
  due_ = form_.Model.SimTime;
  Frame();
}

void TSceneRecorder::Frame() {
  if (!video_) return;
  const QImage& canvas = form_.Scene->Canvas();
  if (form_.Model.SimTime < due_) return;
  // The video's size whatever the canvas's is now (a copy past its edge is black).
  const QImage frame = canvas.copy(QRect(QPoint(0, 0), size_)).convertToFormat(QImage::Format_RGB888);
  // Every frame due by now shows the picture as it is.
  while (form_.Model.SimTime >= due_) {
    video_->AddFrame(frame.constBits(), frame.bytesPerLine());
    due_ += 1.0 / Fps;
  }
}

void TSceneRecorder::Finish() {
  const QString file = file_;
  file_.clear();
  std::unique_ptr<TVideoWriter> video = std::move(video_);
  if (!video) return;
  video->Commit();
  auto* box = new QMessageBox(QMessageBox::Information, QStringLiteral("ringjump"),
                              QStringLiteral("Video written: %1").arg(file), QMessageBox::Ok, &form_);
  box->setAttribute(Qt::WA_DeleteOnClose);
  box->open();
  emit recorded(file);
}

}  // namespace ringjump
