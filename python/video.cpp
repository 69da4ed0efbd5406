#include "video.h"

#include <QBuffer>
#include <QByteArray>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QImage>
#include <cstring>
#include <stdexcept>

#include "errors.h"
#include "formats/result_file.h"
#include "params.h"
#include "study/guard.h"
#include "view/video_frame.h"
#include "view/video_run.h"

namespace ringjump::python {

namespace py = pybind11;

namespace {

// Qt draws the caption's text only with an application. The module makes one
// on the offscreen platform when the interpreter has none, and keeps it to
// the end: a second one cannot be made.
void EnsureGuiApplication() {
  if (QCoreApplication::instance()) return;
  qputenv("QT_QPA_PLATFORM", "offscreen");
  // Drawing off-screen needs no runtime folder: Qt's note about it is noise.
  static QtMessageHandler qtDefault =
      qInstallMessageHandler([](QtMsgType type, const QMessageLogContext& context, const QString& text) {
        if (text.startsWith(QStringLiteral("QStandardPaths: XDG_RUNTIME_DIR not set"))) return;
        if (qtDefault) qtDefault(type, context, text);
      });
  static int argc = 1;
  static char name[] = "ringjump";
  static char* argv[] = {name, nullptr};
  new QGuiApplication(argc, argv);  // NOLINT: lives as long as the process
}

// The ring as a video's frame draws it, without a phase.
QImage DrawnRing(const TModel& model, int width, int height) {
  EnsureGuiApplication();
  QImage canvas(width, height, QImage::Format_RGB888);
  TModel shown = model;  // DrawScene computes the observables into its model
  DrawVideoFrame(shown, {}, canvas);
  return canvas;
}

}  // namespace

py::bytes RenderRingPng(const TModel& model, int width, int height) {
  const QImage canvas = DrawnRing(model, width, height);
  QByteArray png;
  QBuffer buffer(&png);
  buffer.open(QIODevice::WriteOnly);
  if (!canvas.save(&buffer, "PNG")) throw std::runtime_error("the ring's picture could not be encoded as PNG");
  return {png.constData(), static_cast<std::size_t>(png.size())};
}

py::array RenderRing(const TModel& model, int width, int height) {
  const QImage canvas = DrawnRing(model, width, height);
  py::array_t<std::uint8_t> out({height, width, 3});
  auto* to = out.mutable_data();
  const auto row = static_cast<std::size_t>(width) * 3;
  for (int y = 0; y < height; ++y) std::memcpy(to + static_cast<std::size_t>(y) * row, canvas.constScanLine(y), row);
  return out;
}

void BindVideo(py::module_& m) {
  m.def(
      "run_video",
      [](double length, const std::string& path, int fps, double speed, int width, int height, bool fromRelease,
         double to, const py::dict& given) {
        TRunJob job = JobFromKeywords("run_video", given, MeasurementValues(), TTaking::Run);
        job.Params.RingLength = length;
        EnsureGuiApplication();
        if (const auto refused = RefusedResolution(job.Params, job.Resolution, ".")) throw py::value_error(*refused);
        TVideoSettings settings;
        settings.Output = path;
        settings.Fps = fps;
        settings.Speed = speed;
        settings.Width = width;
        settings.Height = height;
        settings.FromRelease = fromRelease;
        settings.To = to;
        bool interrupted = false;
        // Ctrl-C is looked for between batches; the GIL stays held.
        TVideoOutcome outcome;
        try {
          outcome = WriteRunVideo(job, settings, [&interrupted](std::int64_t, double, double) {
            interrupted = PyErr_CheckSignals() != 0;
            return interrupted;
          });
        } catch (const FileError& e) {
          PyErr_SetString(PyExc_OSError, e.what());
          throw py::error_already_set();
        }
        if (interrupted) throw py::error_already_set();
        if (!outcome.Fault.empty()) {
          const TRunOutcome& run = outcome.Run;
          if (run.Fault.empty())  // in the flight past the apex
            ThrowArithmeticError("", outcome.Fault, " after the apex", 0);
          ThrowArithmeticError("", run.Fault,
                               (run.FaultInPress ? " during the press" : " after the release") + AtTime(run.FaultTime),
                               run.FaultTime);
        }
        return outcome.Frames;
      },
      py::arg("length"), py::arg("path"), py::arg("fps"), py::arg("speed"), py::arg("width"), py::arg("height"),
      py::arg("from_release"), py::arg("to"), py::arg("params"),
      "One run's video (checked core of ringjump.run_video); returns its frames.");
}

}  // namespace ringjump::python
