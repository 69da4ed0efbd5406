// The scene view's context menu records the window's picture into a video,
// in slow motion of the simulated time or as on the screen, ended by Stop.
#include <QAction>
#include <QApplication>
#include <QDir>
#include <QMessageBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTest>

#include "app/form1.h"
#include "app/scene_image.h"
#include "app/scene_recorder.h"
#include "model/physics/constants.h"

using namespace ringjump;

class SceneRecorderTest : public QObject {
  Q_OBJECT

 private slots:
  void init() {
    QVERIFY(dir_.isValid());
    QDir::setCurrent(dir_.path());
  }

  // Batches and a run go into the video; Stop puts it in place and names it.
  void StopEndsTheVideoAndNamesIt() {
    TForm1 form;
    auto* recorder = form.findChild<TSceneRecorder*>();
    QVERIFY(recorder);
    QVERIFY(form.Scene->actions().contains(recorder->Action()));
    QSignalSpy recorded(recorder, &TSceneRecorder::recorded);
    recorder->Action()->setChecked(true);
    const QString file = recorder->Recording();
    QVERIFY(!file.isEmpty());
    // Only its part file until it is complete.
    QVERIFY(!QFileInfo::exists(file));
    for (int k = 0; k < 140; ++k) form.MoreStepsButton->click();  // 70 ms simulated: 21 frames in slow motion
    form.StartButton->click();
    form.StartButton->click();  // Stop
    QVERIFY(!recorder->Action()->isChecked());
    QCOMPARE(recorded.count(), 1);
    QCOMPARE(recorded.at(0).at(0).toString(), file);
    QFile video(file);
    QVERIFY(video.open(QIODevice::ReadOnly));
    QCOMPARE(video.read(8).mid(4), QByteArray("ftyp"));  // an MP4
    const QStringList left = QDir(dir_.path()).entryList(QDir::Files | QDir::Hidden);
    QCOMPARE(left, QStringList{QFileInfo(file).fileName()});
    bool named = false;
    for (const QMessageBox* box : form.findChildren<QMessageBox*>()) named = named || box->text().contains(file);
    QVERIFY(named);
  }

  // Unchecked before anything ran: a video of the picture at the start.
  // Two within a second get names of their own.
  void UncheckingEndsTheVideoToo() {
    TForm1 form;
    auto* recorder = form.findChild<TSceneRecorder*>();
    QSignalSpy recorded(recorder, &TSceneRecorder::recorded);
    for (int k = 0; k < 2; ++k) {
      recorder->Action()->setChecked(true);
      recorder->Action()->setChecked(false);
    }
    QCOMPARE(recorded.count(), 2);
    QVERIFY(recorded.at(0).at(0).toString() != recorded.at(1).at(0).toString());
    for (const QList<QVariant>& file : recorded) QVERIFY(QFileInfo::exists(file.at(0).toString()));
    QVERIFY(recorder->Recording().isEmpty());
  }

  // The scene shows a recording under way, and how; the two ways take turns,
  // and Stop ends either.
  void MarkShowsTheRecordingAndItsWay() {
    TForm1 form;
    auto* recorder = form.findChild<TSceneRecorder*>();
    QSignalSpy recorded(recorder, &TSceneRecorder::recorded);
    QVERIFY(form.Scene->Mark().isEmpty());
    recorder->Action(TRecording::SlowMotion)->setChecked(true);
    QVERIFY2(form.Scene->Mark().startsWith("REC 0:0") && form.Scene->Mark().endsWith("slow motion"),
             qPrintable(form.Scene->Mark()));
    const QString said = form.statusBar()->currentMessage();
    QVERIFY2(said.startsWith("Recording ringjump-") && said.endsWith(".mp4 in slow motion (0.1x)"), qPrintable(said));
    recorder->Action(TRecording::OnScreen)->setChecked(true);
    QCOMPARE(recorded.count(), 1);
    QVERIFY(!recorder->Action(TRecording::SlowMotion)->isChecked());
    QVERIFY(form.Scene->Mark().endsWith("as on screen"));
    QVERIFY(!recorder->Recording().isEmpty());
    // The marked scene is the window's; the canvas that goes into the video has no mark.
    QVERIFY(form.Scene->Canvas().pixel(form.Scene->width() / 2, 12) != qRgb(230, 30, 30));
    form.StartButton->click();
    form.StartButton->click();  // Stop
    QCOMPARE(recorded.count(), 2);
    QVERIFY(form.Scene->Mark().isEmpty());
    QVERIFY(!recorder->Action(TRecording::OnScreen)->isChecked());
  }

  // A recorded frame has a caption over the scene's top left, where the
  // scene itself shows only its scale.
  void FramesHaveACaption() {
    TForm1 form;
    auto* recorder = form.findChild<TSceneRecorder*>();
    const QImage frame = recorder->CaptionedFrame().convertToFormat(QImage::Format_RGB32);
    const QImage& scene = form.Scene->Canvas();
    int differ = 0;
    for (int y = 0; y < 40; ++y)
      for (int x = 20; x < 300; ++x) differ += frame.pixel(x, y) != scene.pixel(x, y);
    QVERIFY(differ > 100);
  }

  void PhaseFromTheSwitches_data() {
    QTest::addColumn<bool>("disForce");
    QTest::addColumn<double>("load");
    QTest::addColumn<double>("lift");
    QTest::addColumn<QString>("phase");
    QTest::newRow("DisForce") << true << 0.12 << 0.0 << "Pressed down by the DisForce";
    QTest::newRow("weight") << false << 0.12 << 0.0 << "Weighted down";
    QTest::newRow("weight at the off threshold") << false << LoadOffThreshold << 0.0 << "On the floor";
    QTest::newRow("free, on the floor") << false << 0.0 << 0.0 << "On the floor";
    QTest::newRow("free, above it") << false << 0.0 << 0.01 << "In flight";
  }

  void PhaseFromTheSwitches() {
    QFETCH(bool, disForce);
    QFETCH(double, load);
    QFETCH(double, lift);
    QFETCH(QString, phase);
    TModel m;
    ResetModel(m, TParameters{0.255, 0.12, 0.00165, 3900});
    m.DisForceOn = disForce;
    m.AttachedLoad = load;
    for (TVec2& p : m.Pos) p.Y += lift;
    QCOMPARE(QString::fromStdString(RecordedPhase(m)), phase);
  }

 private:
  QTemporaryDir dir_;
};

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  SceneRecorderTest test;
  return QTest::qExec(&test, argc, argv);
}

#include "scene_recorder_test.moc"
