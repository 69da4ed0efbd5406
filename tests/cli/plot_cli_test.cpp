// The headless plots: pictures in the asked format and size without a
// display, the frame strip of a run, a study's table drawn by what it
// varied, and malformed input named by file and line.
#include <gtest/gtest.h>

#include <QImage>
#include <QXmlStreamReader>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>

#include "formats/jump_table.h"
#include "run_cli.h"
#include "scratch_folder.h"
#include "study/sweep_plan.h"
#include "study_fixture.h"

namespace ringjump {
namespace {

using test::ReadAll;
using test::RunCli;

// No display and no platform chosen: the command must find its own way.
const std::string kNoDisplay = "-u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM LC_ALL=C";

// Inputs written into the test's own folder.
class PlotCli : public test::ScratchFolder<> {
 protected:
  std::string Write(const std::string& name, const std::string& text) const {
    std::ofstream(Path(name), std::ios::binary) << text;
    return Path(name);
  }
  // A results table of three runs.
  std::string Table(const std::string& name) const {
    std::string text = JumpTableHeader() + "\r\n";
    const double lengths[] = {1.195, 0.8, 0.32};
    for (int i = 0; i < 3; ++i) {
      TJumpRow row{{ParametersAt(TSweepPlan{}, lengths[i]), {40, 1e-6}}, {}};
      row.Metrics.ApexEstimate = 0.15 + 0.05 * i;
      row.Metrics.ApexSim = 0.16 + 0.05 * i;
      row.Metrics.LiftoffVel = 1.7 + 0.3 * i;
      text += JumpTableLine(row) + "\r\n";
    }
    return Write(name, text);
  }
  // A study of `axes` with its record, every run in it; run 1 faulted.
  std::string Study(const std::string& name, const std::vector<TAxis>& axes) const {
    const TStudyPlan plan = test::PlanOf(axes);
    std::vector<test::TFixtureRun> runs;
    for (std::size_t r = 0; r < plan.Runs(); ++r) {
      TJumpMetrics m{};
      m.ApexSim = 0.2 + 0.05 * double(r);
      m.Efficiency = 0.7 - 0.01 * double(r);
      runs.push_back(r == 1 ? test::TFixtureRun{r, TRunStatus::FaultOverflow, test::NoMetrics()}
                            : test::TFixtureRun{r, TRunStatus::Ok, m});
    }
    test::WriteStudy(Path(name), plan, runs);
    return Path(name);
  }
  // The text of an SVG picture.
  QString SvgText(const std::string& name) const {
    QXmlStreamReader reader(QByteArray::fromStdString(ReadAll(Path(name))));
    QString text;
    while (!reader.atEnd())
      if (reader.readNext() == QXmlStreamReader::Characters) text += reader.text();
    EXPECT_FALSE(reader.hasError()) << reader.errorString().toStdString();
    return text;
  }

  std::filesystem::path dir_;
};

TEST_F(PlotCli, PicturesInEveryFormatWithoutADisplay) {
  const std::string table = Table("runs.csv");
  const auto png = RunCli("plot " + table + " -o " + Path("p.png") + " --width 640 --height 480", kNoDisplay);
  ASSERT_EQ(png.code, 0) << png.err;
  const QImage image(QString::fromStdString(Path("p.png")));
  ASSERT_FALSE(image.isNull());
  EXPECT_EQ(image.size(), QSize(640, 480));
  // Not blank: curves, axes and text cover a fair part of it.
  int marked = 0;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x) marked += qGray(image.pixel(x, y)) < 160;
  EXPECT_GT(marked, 2000);

  const auto svg = RunCli("plot " + table + " -o " + Path("p.svg") + " --title 'Sweep of three'", kNoDisplay);
  ASSERT_EQ(svg.code, 0) << svg.err;
  const std::string xml = ReadAll(Path("p.svg"));
  QXmlStreamReader reader(QByteArray::fromStdString(xml));
  QString text;
  while (!reader.atEnd())
    if (reader.readNext() == QXmlStreamReader::Characters) text += reader.text();
  EXPECT_FALSE(reader.hasError()) << reader.errorString().toStdString();
  EXPECT_TRUE(text.contains(QStringLiteral("Sweep of three"))) << text.toStdString();
  EXPECT_TRUE(text.contains(QStringLiteral("ring length (m)"))) << text.toStdString();

  const auto pdf = RunCli("plot " + table + " -o " + Path("p.pdf"), kNoDisplay);
  ASSERT_EQ(pdf.code, 0) << pdf.err;
  EXPECT_EQ(ReadAll(Path("p.pdf")).substr(0, 5), "%PDF-");
}

struct BadInputCase {
  const char* name;
  std::string text;     // the input file's
  std::string message;  // after the file's name
};

void PrintTo(const BadInputCase& c, std::ostream* os) { *os << c.name; }

class PlotCliBadInput : public PlotCli, public testing::WithParamInterface<BadInputCase> {};

TEST_P(PlotCliBadInput, ExitsTwoNamingFileAndLine) {
  const std::string good = Table("good.csv");
  const std::string bad = Write("bad.csv", GetParam().text);
  const auto r = RunCli("plot " + good + " " + bad + " -o " + Path("out.png"), kNoDisplay);
  EXPECT_EQ(r.code, 2);
  EXPECT_EQ(r.err, "ringjump-cli: " + bad + ":" + GetParam().message + "\n");
  EXPECT_FALSE(std::filesystem::exists(Path("out.png")));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PlotCliBadInput,
    testing::Values(BadInputCase{"MissingColumn", "length_m,apex_estimate_m,apex_sim_m\r\n0.5,0.1,0.2\r\n",
                                 "1: missing column 'liftoff_vel_m_s'"},
                    BadInputCase{"TextInANumberField",
                                 "length_m,apex_estimate_m,apex_sim_m,liftoff_vel_m_s\r\n0.5,0.1,0.2,1\r\n"
                                 "0.4,high,0.2,1\r\n",
                                 "3: 'high' in column 'apex_estimate_m' is not a number"},
                    BadInputCase{"EmptyFile", "", "1: empty file"},
                    // Files that read but give nothing to draw.
                    BadInputCase{"HeaderOnlyTable", JumpTableHeader() + "\r\n",
                                 "1: the table has no runs, only its header: nothing to draw"},
                    BadInputCase{"HeaderOnlySeries", "phase\ttime\tsince_release\theight\tvel\test\n",
                                 "1: the series has no samples, only its header: nothing to draw"},
                    BadInputCase{
                        "ResultFile",
                        "thick\tbend\tdamp\tlength\tweight\theigth\r\n0,00605\t0,14\t500\t0,5\t1\t500\t0,3\r\n",
                        " a result file (1.txt), which holds only the apex estimate; plot draws the table "
                        "that sweep --table or run --table writes"}));

TEST_F(PlotCli, UsageErrorsExitTwo) {
  const std::string table = Table("t.csv");
  const std::string series = Write("s.tsv", "time\theight\tvel\test\n0.1\t0\t0\t0\n");
  const std::string measured = Write("m.csv", "length,apex_sim_m\n0.32,0.2\n");
  struct {
    std::string args;
    std::string named;
  } cases[] = {
      {"plot " + table + " -o " + Path("x.jpg"), "the output's extension must be .png, .pdf or .svg"},
      {"plot " + table + " " + series + " -o " + Path("x.png"), "not both"},
      {"plot " + table + " --energy -o " + Path("x.png"), "--energy plots a time series"},
      {"plot " + series + " --energy -o " + Path("x.png"), "s.tsv:1: missing column 'ke_com'"},
      {"plot " + table + " -o " + Path("x.png") + " --width 0", "--width"},
      {"plot -o " + Path("x.png"), "inputs"},
      {"plot " + Path("none.csv") + " -o " + Path("x.png"), "none.csv: No such file or directory"},
      {"plot - - -o " + Path("x.png") + " < " + table, "standard input (-) can be read only once"},
      {"plot " + table + " " + table + " --label one -o " + Path("x.png"),
       "--label names each input: 2 inputs, 1 labels"},
      {"plot " + series + " --columns apex_sim_m -o " + Path("x.png"), "--columns chooses what a results table shows"},
      {"plot " + table + " --columns height -o " + Path("x.png"), "t.csv:1: missing column 'height'"},
      {"plot " + table + " --xrange 2:1 -o " + Path("x.png"), "--xrange 2:1: not LO:HI with LO below HI"},
      {"plot " + table + " --yrange high -o " + Path("x.png"), "--yrange high"},
      {"plot " + table + " --size 3.5x2.5 -o " + Path("x.png"), "--size 3.5x2.5: not WxHin or WxHcm"},
      {"plot " + table + " --dpi 300 -o " + Path("x.png"), "--dpi"},
      {"plot " + table + " --size 3x2in --width 500 -o " + Path("x.png"), "--width"},
      {"plot " + series + " --measured " + measured + " -o " + Path("x.png"), "not time series"},
      {"plot " + table + " --columns liftoff_vel_m_s --measured " + measured + " -o " + Path("x.png"),
       "the plot draws no column apex_sim_m"},
      {"plot " + table + " --measured " + Write("n.csv", "length,apex\n0.3,0.2\n") + " -o " + Path("x.png"),
       "n.csv: no column named as a result column"},
      {"plot " + table + " --measured " + Write("w.csv", "weight,apex_sim_m\n0.3,0.2\n") + " -o " + Path("x.png"),
       "w.csv: the measurements vary weight; the plot has length across"},
      {"plot " + table + " --measured " + Write("b.csv", "length,apex_sim_m\n0.3,x\n") + " -o " + Path("x.png"),
       "b.csv:2: 'x' in column 'apex_sim_m' is not a number"},
      {"plot " +
           Write("f.csv",
                 "line,length_m,bend_n_m,apex_sim_m,apex_sim_m_sigma,apex_sim_m_model,"
                 "apex_sim_m_residual,normalised_residual,status\n") +
           " -o " + Path("x.png"),
       "a fit's table is drawn with its record beside it"},
  };
  for (const auto& c : cases) {
    const auto r = RunCli(c.args, kNoDisplay);
    EXPECT_EQ(r.code, 2) << c.args;
    EXPECT_NE(r.err.find(c.named), std::string::npos) << c.args << "\n" << r.err;
  }
}

// Measurements beside a table's curves and a study's curve, under their own
// name in the legend, with their error bars in the axes' span.
TEST_F(PlotCli, MeasuredPointsBesideTheCurves) {
  const std::string table = Table("t.csv");
  const std::string measured =
      Write("m.csv", "# a measured ring\nlength;apex_sim_m;apex_sim_m_sigma\n0,5;0,21;0,01\n0,9;0,9;0,5\n");
  const auto r = RunCli("plot " + table + " --measured " + measured + " -o " + Path("x.svg"), kNoDisplay);
  ASSERT_EQ(r.code, 0) << r.err;
  const QString text = SvgText("x.svg");
  EXPECT_TRUE(text.contains(QStringLiteral("m.csv (measured)"))) << text.toStdString();

  const std::string study = Study("s.csv", {{TParam::Length, {0.3, 0.4, 0.5}}});
  const std::string near = Write("n.csv", "length_m,apex_sim_m\n0.35,0.22\n");
  const auto s = RunCli("plot " + study + " --measured " + near + " -o " + Path("y.svg"), kNoDisplay);
  ASSERT_EQ(s.code, 0) << s.err;
  EXPECT_TRUE(SvgText("y.svg").contains(QStringLiteral("n.csv (measured)")));
  const std::string map = Study("map.csv", {{TParam::Length, {0.3, 0.4}}, {TParam::Bend, {0.1, 0.2, 0.3}}});
  const auto m = RunCli("plot " + map + " --measured " + near + " -o " + Path("z.png"), kNoDisplay);
  EXPECT_EQ(m.code, 2);
  EXPECT_NE(m.err.find("a study of one varied parameter"), std::string::npos) << m.err;
}

// A study table is drawn by the parameters its record says it varied: a
// map with its colour scale over two, the column --z names, curves on
// --curves, a curve over one; the run that faulted is listed.
TEST_F(PlotCli, StudyTablesByTheirAxes) {
  const std::string two =
      Study("two.csv", {{TParam::Length, {0.62, 0.52, 0.42, 0.32}}, {TParam::Bend, {0.05, 0.1, 0.15}}});
  const std::string one = Study("one.csv", {{TParam::Bend, {0.05, 0.1, 0.15, 0.2}}});
  struct {
    std::string args;
    std::vector<QString> shown;
    std::vector<QString> notShown;
  } cases[] = {
      {two,
       {"length (m)", "bend (N m)", "apex_sim_m: simulated apex (m)", "1 run not ok: run 1 (fault:overflow)"},
       {"bend 0.1 N m"}},
      {two + " --z efficiency", {"efficiency"}, {"apex_sim_m"}},
      {two + " --curves --title 'Two by curves'",
       {"Two by curves", "bend 0.05 N m", "bend 0.1 N m", "bend 0.15 N m"},
       {}},
      {one, {"bend (N m)", "apex_sim_m: simulated apex (m)", "run 1 (fault:overflow)"}, {}},
  };
  for (const auto& c : cases) {
    const auto r = RunCli("plot " + c.args + " -o " + Path("s.svg"), kNoDisplay);
    ASSERT_EQ(r.code, 0) << c.args << "\n" << r.err;
    const QString text = SvgText("s.svg");
    for (const QString& s : c.shown) EXPECT_TRUE(text.contains(s)) << c.args << ": " << s.toStdString();
    for (const QString& s : c.notShown) EXPECT_FALSE(text.contains(s)) << c.args << ": " << s.toStdString();
  }
  const auto png = RunCli("plot " + two + " -o " + Path("s.png"), kNoDisplay);
  ASSERT_EQ(png.code, 0) << png.err;
  EXPECT_EQ(QImage(QString::fromStdString(Path("s.png"))).size(), QSize(1200, 800));
}

// A study that cannot be drawn, or a study with other inputs: exit 2,
// nothing drawn, the message says why.
TEST_F(PlotCli, StudyUsageErrorsExitTwo) {
  const std::string two = Study("two.csv", {{TParam::Length, {0.5, 0.4}}, {TParam::Bend, {0.1, 0.2}}});
  const std::string three =
      Study("three.csv", {{TParam::Length, {0.5, 0.4}}, {TParam::Bend, {0.1, 0.2}}, {TParam::Dissip, {500, 1000}}});
  const std::string table = Table("t.csv");
  const std::string lost = Study("lost.csv", {{TParam::Bend, {0.1, 0.2}}});
  std::filesystem::remove(Path("lost.json"));
  // Beside a study's table, the record of a run, and that of a smaller plan.
  const std::string runRecord = Study("run.csv", {{TParam::Bend, {0.1, 0.2}}});
  WriteRunRecord(Path("run.json"), RecordOfRuns({"ringjump-cli", "ringjump-cli run"}, Path("run.csv"),
                                                kMeasurementParameters, {0.5}, TResolution{40, 1e-6}));
  const std::string outside = Study("outside.csv", {{TParam::Length, {0.5, 0.4}}, {TParam::Bend, {0.1, 0.2}}});
  WriteRunRecord(Path("outside.json"), RecordOfStudy({"ringjump-cli", "ringjump-cli study"}, Path("outside.csv"),
                                                     test::PlanOf({{TParam::Length, {0.5, 0.4}}}), TShard{}));
  struct {
    std::string args;
    std::vector<std::string> named;
  } cases[] = {
      {three, {"three.csv: the study varies 3 parameters (length, bend and dissip)", "--set"}},
      {two + " --z height", {"--z height", "length_m", "apex_sim_m", "efficiency"}},
      {two + " " + table, {"one study table by itself"}},
      {two + " " + two, {"one study table by itself"}},
      {table + " --z efficiency", {"--z and --curves choose what a study table shows"}},
      {table + " --curves", {"--z and --curves"}},
      {two + " --energy", {"--energy plots a time series"}},
      {lost, {"lost.csv: no record beside it", "lost.json"}},
      {runRecord, {"run.json: not the record of a study"}},
      {outside, {"outside.csv:4: run 2 is not in the plan of its record (runs 0 to 1)"}},
  };
  for (const auto& c : cases) {
    const auto r = RunCli("plot " + c.args + " -o " + Path("x.png"), kNoDisplay);
    EXPECT_EQ(r.code, 2) << c.args << "\n" << r.err;
    for (const std::string& n : c.named) EXPECT_NE(r.err.find(n), std::string::npos) << c.args << "\n" << r.err;
    EXPECT_FALSE(std::filesystem::exists(Path("x.png"))) << c.args;
  }
}

// Standard input, a spreadsheet's byte-order mark, and a time series in
// either decimal separator whatever the locale: all draw.
TEST_F(PlotCli, InputsFromAnywhereInEitherSeparator) {
  const std::string table = Table("t.csv");
  Write("bom.csv", "\xEF\xBB\xBF" + ReadAll(table));
  const std::string header = "phase\ttime\tsince_release\theight\tvel\test\n";
  Write("comma.tsv", header + "press\t0,0001\t-0,0009\t-0,001\t0,5\t0,01\nflight\t0,001\t0\t0,002\t1,5\t0,1\n");
  Write("point.tsv", header + "press\t0.0001\t-0.0009\t-0.001\t0.5\t0.01\nflight\t0.001\t0\t0.002\t1.5\t0.1\n");
  struct {
    std::string args;
    std::string env;
  } cases[] = {
      {"plot - -o " + Path("x.svg") + " < " + table, kNoDisplay},
      {"plot " + Path("bom.csv") + " -o " + Path("x.svg"), kNoDisplay},
      {"plot " + Path("comma.tsv") + " -o " + Path("x.svg"), kNoDisplay},
      {"plot - -o " + Path("x.svg") + " < " + Path("comma.tsv"), kNoDisplay},
      {"plot " + Path("point.tsv") + " -o " + Path("x.svg"), "-u DISPLAY -u WAYLAND_DISPLAY LC_ALL=de_DE.UTF-8"},
  };
  for (const auto& c : cases) {
    std::filesystem::remove(Path("x.svg"));
    const auto r = RunCli(c.args, c.env);
    EXPECT_EQ(r.code, 0) << c.args << "\n" << r.err;
    EXPECT_TRUE(SvgText("x.svg").contains(QStringLiteral("apex estimate (m)"))) << c.args;
  }
  // A study needs its record beside it, which standard input has not.
  const std::string study = Study("s.csv", {{TParam::Bend, {0.1, 0.2}}});
  const auto r = RunCli("plot - -o " + Path("y.svg") + " < " + study, kNoDisplay);
  EXPECT_EQ(r.code, 2);
  EXPECT_NE(r.err.find("standard input: a study's table is read from its file"), std::string::npos) << r.err;
}

// Runs that made no jump are named under the plot by their length; inputs
// are told apart by their folders or the labels given; --columns picks what
// is drawn, --xrange and --yrange where.
TEST_F(PlotCli, TablesNameTheirRunsAndInputs) {
  std::filesystem::create_directories(Path("a"));
  std::filesystem::create_directories(Path("b"));
  std::string text = JumpTableHeader() + "\r\n";
  const double lengths[] = {0.9, 0.6, 0.45, 0.3};
  for (int i = 0; i < 4; ++i) {
    TJumpRow row{{ParametersAt(TSweepPlan{}, lengths[i]), {40, 1e-6}}, {}};
    row.Metrics.ApexEstimate = row.Metrics.ApexSim = 0.2 + 0.1 * i;
    row.Metrics.LiftoffVel = 2 + 0.5 * i;
    row.Metrics.Efficiency = 0.6;
    if (i == 1) row.Metrics.LiftoffVel = row.Metrics.ApexEstimate = row.Metrics.ApexSim = NAN;  // stayed down
    if (i == 2) row.Metrics.ApexSim = NAN;                                                      // no apex
    if (i == 3) {  // folded: nothing measured, as the table writes such a run
      static constexpr TResult kLoad[] = {TResult::LoadAttached};
      row.Metrics = NoResults(TJumpMetrics{}, kLoad);
      row.Metrics.Folded = true;
    }
    text += JumpTableLine(row) + "\r\n";
  }
  const std::string a = Write("a/jumps.csv", text), b = Write("b/jumps.csv", text);
  struct {
    std::string args;
    std::vector<QString> shown;
    std::vector<QString> notShown;
  } cases[] = {
      {a,
       {"no lift-off: 0.6 m", "no apex: 0.45 m", "no jump (folded or unstable): 0.3 m"},
       {"jumps.csv: apex estimate"}},
      {a + " " + b, {"a/jumps.csv: apex estimate (m)", "b/jumps.csv: take-off speed (m/s)", "0.6 m (a/jumps.csv)"}, {}},
      {a + " " + b + " --label stiff --label soft",
       {"stiff: simulated apex (m)", "soft: simulated apex (m)"},
       {"a/jumps.csv"}},
      {"--label stiff " + a + " --label soft " + b, {"stiff: simulated apex (m)", "soft: simulated apex (m)"}, {}},
      // The asked ranges' ticks, not the data's (0.3 to 0.9 m, 0.2 to 0.5 m).
      {a + " --xrange 0.41:0.49 --yrange :10", {"0.44", "0.48", "10"}, {"0.7"}},
      {a + " --columns efficiency,apex_sim_m",
       {"efficiency", "simulated apex (m)"},
       {"apex estimate", "take-off speed"}},
  };
  for (const auto& c : cases) {
    const auto r = RunCli("plot " + c.args + " -o " + Path("s.svg"), kNoDisplay);
    ASSERT_EQ(r.code, 0) << c.args << "\n" << r.err;
    const QString svg = SvgText("s.svg");
    for (const QString& s : c.shown) EXPECT_TRUE(svg.contains(s)) << c.args << ": " << s.toStdString();
    for (const QString& s : c.notShown) EXPECT_FALSE(svg.contains(s)) << c.args << ": " << s.toStdString();
  }
}

// A picture of a physical size: the PDF's page and the SVG's size are that
// large, the PNG has --dpi pixels to the inch and says so.
TEST_F(PlotCli, PhysicalSizes) {
  const std::string table = Table("t.csv");
  const std::string common = "plot " + table +
                             " --size 3.5x2.5in --font-size 7 --title 'A title too long for a "
                             "picture three and a half inches wide' -o ";
  ASSERT_EQ(RunCli(common + Path("p.png") + " --dpi 200", kNoDisplay).code, 0);
  const QImage png(QString::fromStdString(Path("p.png")));
  EXPECT_EQ(png.size(), QSize(700, 500));
  EXPECT_NEAR(png.dotsPerMeterX() * 0.0254, 200, 0.5);

  ASSERT_EQ(RunCli(common + Path("p.pdf"), kNoDisplay).code, 0);
  EXPECT_NE(ReadAll(Path("p.pdf")).find("/MediaBox [0 0 252.000000 180.000000]"), std::string::npos);

  ASSERT_EQ(RunCli("plot " + table + " --size 8.89x6.35cm -o " + Path("p.svg"), kNoDisplay).code, 0);
  const std::string svg = ReadAll(Path("p.svg"));
  EXPECT_NE(svg.find("width=\"88.9mm\" height=\"63.5mm\""), std::string::npos) << svg.substr(0, 300);
}

TEST_F(PlotCli, UnwritableOutputExitsOne) {
  const auto r = RunCli("plot " + Table("t.csv") + " -o " + Path("no/such/folder/x.png"), kNoDisplay);
  EXPECT_EQ(r.code, 1);
  EXPECT_NE(r.err.find("cannot write"), std::string::npos) << r.err;
}

// `run --frames` prints the row `run` prints and writes the strip.
TEST_F(PlotCli, RunWritesItsFrameStrip) {
  const auto plain = RunCli("run --length 0.5");
  ASSERT_EQ(plain.code, 0) << plain.err;
  const auto framed = RunCli("run --length 0.5 --frames " + Path("f.png") + " --width 900 --height 300", kNoDisplay);
  ASSERT_EQ(framed.code, 0) << framed.err;
  EXPECT_EQ(framed.out, plain.out);
  const QImage image(QString::fromStdString(Path("f.png")));
  EXPECT_EQ(image.size(), QSize(900, 300));
}

}  // namespace
}  // namespace ringjump
