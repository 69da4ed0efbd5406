// Cost of one timer tick of the window (500 steps, the scene drawn and the
// labels written, then the repaint it asks for) against the 20 ms interval,
// also with the plots window open and its live trace full.
#include <benchmark/benchmark.h>

#include <QApplication>

#include "app/form1.h"
#include "app/plots_window.h"
#include "model/ring.h"
#include "view/draw_scene.h"

namespace {

using namespace ringjump;

// The window with the design ring pressed by its load, 25 ms into the run.
class LoadedWindow {
 public:
  LoadedWindow() {
    form.show();
    form.Button5Click();
    for (int i = 0; i < 50; ++i) form.Timer1Timer();
    QApplication::processEvents();
  }
  TForm1 form;
};

// One tick as the timer runs it, and the paint of the image that follows.
void BM_TimerTick(benchmark::State& state) {
  LoadedWindow w;
  for (auto _ : state) {
    w.form.Timer1Timer();
    QApplication::processEvents();
  }
}
BENCHMARK(BM_TimerTick)->Unit(benchmark::kMillisecond);

// The same with the plots window on screen and the live trace holding its
// whole window of simulated time, so every tick also appends, drops the
// oldest point and redraws the trace.
void BM_TimerTickWithLivePlot(benchmark::State& state) {
  LoadedWindow w;
  w.form.Plots->show();
  for (int i = 0; i < 6000; ++i) w.form.Timer1Timer();  // 3 s of simulated time
  QApplication::processEvents();
  for (auto _ : state) {
    w.form.Timer1Timer();
    QApplication::processEvents();
  }
}
BENCHMARK(BM_TimerTickWithLivePlot)->Unit(benchmark::kMillisecond);

// The model part of a tick.
void BM_StepBatch(benchmark::State& state) {
  LoadedWindow w;
  for (auto _ : state) {
    StepBatch(w.form.Model);
    benchmark::DoNotOptimize(w.form.Model.Pos);
  }
}
BENCHMARK(BM_StepBatch)->Unit(benchmark::kMillisecond);

// The drawing part of a tick: picture and status texts, no widgets.
void BM_DrawScene(benchmark::State& state) {
  LoadedWindow w;
  QImage canvas(w.form.View.ImageWidth, w.form.View.ImageHeight, QImage::Format_RGB32);
  std::size_t chars = 0;
  const TSetStatus sink = [&chars](TStatusLabel, const std::string& text) { chars += text.size(); };
  for (auto _ : state) DrawScene(w.form.Model, w.form.View, canvas, sink);
  benchmark::DoNotOptimize(chars);
}
BENCHMARK(BM_DrawScene)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
