// "Record video" in the scene view's context menu: the window's picture into
// a video at the simulated time's frame rate, ended by Stop.
#include <QAction>
#include <QApplication>
#include <QDir>
#include <QMessageBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include "app/form1.h"
#include "app/scene_image.h"
#include "app/scene_recorder.h"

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
    for (int k = 0; k < 140; ++k) form.MoreStepsButton->click();  // 70 ms simulated: frames at 0, 33 and 67 ms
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
