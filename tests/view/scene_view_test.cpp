// The scene view: pixel mappings, view offsets, the drawn picture and the
// status texts.
#include <QGuiApplication>
#include <QLocale>
#include <QTest>

#include <algorithm>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "model/arith/fault.h"
#include "model/physics/constants.h"
#include "model/ring.h"
#include "view/draw_scene.h"
#include "view/screen_mapping.h"

using namespace ringjump;

namespace {

// The view of the design layout at the given scroll bar positions.
TViewState DesignView(int verticalPosition = 200, int horizontalPosition = 100) {
  TViewState v;
  v.ImageWidth = 577;
  v.ImageHeight = 705;
  v.BottomMargin = 20;
  v.ViewOffsetX = ViewOffsetXFromBar(horizontalPosition, 200);
  v.ViewOffsetY = ViewOffsetYFromBar(verticalPosition, 200);
  return v;
}

TModel DesignRing() {
  TModel m;
  ResetModel(m, TParameters{0.255, 0.12, 0.00165, 3900});
  return m;
}

// The scene as drawn without the scale's labels and the actions' symbols.
constexpr TSceneExtras kBare{false, false};

QImage BlankCanvas() {
  QImage image(577, 705, QImage::Format_RGB32);
  image.fill(Qt::white);
  return image;
}

// Status texts in the order they were written.
struct TStatusLog {
  std::vector<std::pair<TStatusLabel, std::string>> entries;
  TSetStatus Sink() {
    return [this](TStatusLabel which, const std::string& text) { entries.emplace_back(which, text); };
  }
};

}  // namespace

class SceneViewTest : public QObject {
  Q_OBJECT

 private slots:
  void cleanup() { QLocale::setDefault(QLocale::c()); }

  void mapping_data();
  void mapping();
  void offsetsFromBars_data();
  void offsetsFromBars();
  void unroundableCoordinates();
  void pictureAfterReset();
  void pictureFollowsOffsets();
  void noRingBeforeFirstReset();
  void scaleOnBothEdges();
  void actionsDrawn_data();
  void actionsDrawn();
  void disForceShowsItsWay_data();
  void disForceShowsItsWay();
  void groundAndDashedMetreLine();
  void followedView_data();
  void followedView();
  void labelsAfterReset();
  void timeLabelUsesLocaleSeparator_data();
  void timeLabelUsesLocaleSeparator();
  void labelErrorKeepsLaterLabels();
  void unshowableTimeStopsBeforeObservables();
};

void SceneViewTest::mapping_data() {
  QTest::addColumn<int>("verticalPosition");
  QTest::addColumn<int>("horizontalPosition");
  QTest::addColumn<bool>("isX");
  QTest::addColumn<double>("metres");
  QTest::addColumn<int>("pixel");

  // Design positions: 288.5 and 1038.5 round to the even neighbour.
  QTest::newRow("axis") << 200 << 100 << true << 0.0 << 288;
  QTest::newRow("1 mm right") << 200 << 100 << true << 0.001 << 290;
  QTest::newRow("1 mm left") << 200 << 100 << true << -0.001 << 287;
  QTest::newRow("floor") << 200 << 100 << false << 0.0 << 685;
  QTest::newRow("1 m line off the top") << 200 << 100 << false << 1.0 << -815;
  const int tickRows[] = {610, 535, 460, 385, 310, 235, 160, 85, 10, -65};
  for (int k = 1; k <= 10; ++k) QTest::addRow("tick %d", k) << 200 << 100 << false << k * 0.05 << tickRows[k - 1];
  QTest::newRow("vertical bar at top: 1 m line on the floor row") << 0 << 100 << false << 1.0 << 685;
  QTest::newRow("vertical bar at top: floor below the image") << 0 << 100 << false << 0.0 << 2185;
  QTest::newRow("horizontal bar at left end") << 200 << 0 << true << 0.0 << 1038;
  QTest::newRow("horizontal bar at right end") << 200 << 200 << true << 0.0 << -462;
  QTest::newRow("one unit of the bar is 7.5 px") << 200 << 99 << true << 0.0 << 296;
}

void SceneViewTest::mapping() {
  QFETCH(int, verticalPosition);
  QFETCH(int, horizontalPosition);
  QFETCH(bool, isX);
  QFETCH(double, metres);
  QFETCH(int, pixel);
  const TViewState view = DesignView(verticalPosition, horizontalPosition);
  QCOMPARE(isX ? ScreenX(view, metres) : ScreenY(view, metres), pixel);
}

void SceneViewTest::offsetsFromBars_data() {
  QTest::addColumn<int>("position");
  QTest::addColumn<double>("offsetX");
  QTest::addColumn<double>("offsetY");
  QTest::newRow("top / left end") << 0 << 750.0 << 1500.0;
  QTest::newRow("middle") << 100 << 0.0 << 750.0;
  QTest::newRow("bottom / right end") << 200 << -750.0 << 0.0;
}

void SceneViewTest::offsetsFromBars() {
  QFETCH(int, position);
  QFETCH(double, offsetX);
  QFETCH(double, offsetY);
  QCOMPARE(ViewOffsetXFromBar(position, 200), offsetX);
  QCOMPARE(ViewOffsetYFromBar(position, 200), offsetY);
}

// A coordinate that cannot become a pixel is an arithmetic fault, not
// undefined behaviour; one that is merely far off stays far off.
void SceneViewTest::unroundableCoordinates() {
  const TViewState view = DesignView();
  QVERIFY_THROWS_EXCEPTION(ArithmeticError, ScreenX(view, std::numeric_limits<double>::quiet_NaN()));
  QVERIFY_THROWS_EXCEPTION(ArithmeticError, ScreenY(view, 1e300));
  QCOMPARE(ScreenX(view, 1e7), std::numeric_limits<std::int32_t>::max());
  QCOMPARE(ScreenY(view, 1e7), std::numeric_limits<std::int32_t>::min());
  QVERIFY_THROWS_EXCEPTION(ArithmeticError, ViewOffsetXFromBar(0, 0));
}

// Every pixel is black except the floor row, the ticks at the left edge and
// the ring, which covers every node and its mirror image; no blending.
void SceneViewTest::pictureAfterReset() {
  TModel m = DesignRing();
  const TViewState view = DesignView();
  QImage canvas = BlankCanvas();
  DrawScenePicture(m, view, canvas, kBare);

  const std::vector<int> tickRows = {610, 535, 460, 385, 310, 235, 160, 85, 10};
  const int ringLeft = ScreenX(view, -m.Radius) - 1, ringRight = ScreenX(view, m.Radius) + 1;
  const int ringTop = ScreenY(view, m.Pos[0].Y) - 1, ringBottom = ScreenY(view, m.Pos[20].Y) + 1;
  for (int y = 0; y < canvas.height(); ++y) {
    const bool tickRow = std::find(tickRows.begin(), tickRows.end(), y) != tickRows.end();
    for (int x = 0; x < canvas.width(); ++x) {
      const QRgb c = canvas.pixel(x, y);
      const bool silverAllowed = y == 685 || (tickRow && x <= 10);
      const bool inRingBox = x >= ringLeft && x <= ringRight && y >= ringTop && y <= ringBottom;
      if (silverAllowed) {
        if (c != SceneSilver) QFAIL(qPrintable(QString("(%1,%2) not silver").arg(x).arg(y)));
      } else if (c != SceneBlack && !(inRingBox && c == SceneYellow)) {
        QFAIL(qPrintable(QString("(%1,%2) is %3").arg(x).arg(y).arg(c, 8, 16)));
      }
    }
  }
  QCOMPARE(canvas.pixel(11, 610), SceneBlack);  // ticks are 10 px long
  for (int i = 0; i <= 20; ++i) {
    const int row = ScreenY(view, m.Pos[i].Y);
    QCOMPARE(canvas.pixel(ScreenX(view, m.Pos[i].X), row), SceneYellow);
    QCOMPARE(canvas.pixel(ScreenX(view, -m.Pos[i].X), row), SceneYellow);
  }
  QCOMPARE(canvas.pixel(288, (ringTop + ringBottom) / 2), SceneBlack);  // the ring is hollow
}

// The scroll offsets move the scene, and each draw replaces the whole picture.
void SceneViewTest::pictureFollowsOffsets() {
  TModel m = DesignRing();
  QImage canvas = BlankCanvas();
  DrawScenePicture(m, DesignView(), canvas, kBare);
  const int topRow = ScreenY(DesignView(), m.Pos[0].Y);
  QCOMPARE(canvas.pixel(288, topRow), SceneYellow);

  DrawScenePicture(m, DesignView(0, 0), canvas, kBare);  // ring off to the right, floor below
  QCOMPARE(canvas.pixel(288, topRow), SceneBlack);
  QCOMPARE(canvas.pixel(300, 685), SceneSilver);  // the 1 m line, full width
  QCOMPARE(canvas.pixel(300, 686), SceneBlack);
  QCOMPARE(canvas.pixel(5, 610), SceneBlack);  // the ticks moved down with the floor
  for (int x = 0; x < canvas.width(); ++x)
    for (int y = 0; y < canvas.height(); ++y)
      if (canvas.pixel(x, y) == SceneYellow) QFAIL("ring drawn inside the image");
}

void SceneViewTest::noRingBeforeFirstReset() {
  TModel m;  // NodeCount 0
  QImage canvas = BlankCanvas();
  TStatusLog log;
  try {
    DrawScene(m, DesignView(), canvas, log.Sink());
  } catch (const ArithmeticError&) {
    // Without a ring the apex estimate divides zero by zero; the picture is done by then.
  }
  QCOMPARE(canvas.pixel(288, 685), SceneSilver);
  QCOMPARE(canvas.pixel(288, 300), SceneBlack);
}

namespace {

// Whether any pixel of the rectangle has the colour.
bool AnyPixel(const QImage& image, const QRect& where, QRgb colour) {
  const QRect r = where.intersected(image.rect());
  for (int y = r.top(); y <= r.bottom(); ++y)
    for (int x = r.left(); x <= r.right(); ++x)
      if (image.pixel(x, y) == colour) return true;
  return false;
}

}  // namespace

// The scale marks the right edge as the left one and labels the ticks; it
// goes on beyond the first half metre when the view shows more height.
void SceneViewTest::scaleOnBothEdges() {
  TModel m = DesignRing();
  QImage canvas = BlankCanvas();
  DrawScenePicture(m, DesignView(), canvas);
  for (const int row : {610, 535, 10}) {
    QCOMPARE(canvas.pixel(576, row), SceneSilver);
    QCOMPARE(canvas.pixel(566, row), SceneSilver);
    QCOMPARE(canvas.pixel(565, row), SceneBlack);
    QVERIFY(AnyPixel(canvas, QRect(14, row - 6, 40, 12), SceneSilver));   // label on the left
    QVERIFY(AnyPixel(canvas, QRect(523, row - 6, 40, 12), SceneSilver));  // and on the right
  }
  DrawScenePicture(m, DesignView(), canvas, kBare);
  QVERIFY(!AnyPixel(canvas, QRect(14, 604, 40, 12), SceneSilver));
  QCOMPARE(canvas.pixel(576, 610), SceneBlack);

  DrawScenePicture(m, DesignView(0), canvas);  // 1 m line on the floor row: 1.05 m lies 75 px higher
  QCOMPARE(canvas.pixel(5, 610), SceneSilver);
  QCOMPARE(canvas.pixel(570, 610), SceneSilver);
}

void SceneViewTest::actionsDrawn_data() {
  QTest::addColumn<double>("load");
  QTest::addColumn<bool>("disForce");
  QTest::newRow("neither") << 0.0 << false;
  QTest::newRow("weight") << 0.12 << false;
  QTest::newRow("weight at the off threshold counts as none") << LoadOffThreshold << false;
  QTest::newRow("DisForce") << 0.0 << true;
  QTest::newRow("both") << 0.12 << true;
}

// The weight hangs below the top node, the DisForce arrow stands above it
// pointing down towards its target (the node is above it after a reset), and
// nothing of either is drawn while off.
void SceneViewTest::actionsDrawn() {
  QFETCH(double, load);
  QFETCH(bool, disForce);
  TModel m = DesignRing();
  m.AttachedLoad = load;
  m.DisForceOn = disForce;
  const TViewState view = DesignView();
  QImage canvas = BlankCanvas();
  DrawScenePicture(m, view, canvas);
  const int x = ScreenX(view, 0.0), y = ScreenY(view, m.Pos[0].Y);
  const bool weight = load > LoadOffThreshold;
  QCOMPARE(AnyPixel(canvas, canvas.rect(), SceneLoadColour), weight);
  QCOMPARE(AnyPixel(canvas, QRect(x - 7, y + 8, 15, 11), SceneLoadColour), weight);
  QCOMPARE(AnyPixel(canvas, QRect(0, 0, canvas.width(), y + 1), SceneLoadColour), false);
  QCOMPARE(AnyPixel(canvas, canvas.rect(), SceneDisForceColour), disForce);
  if (disForce) {
    QCOMPARE(canvas.pixel(x, y - 4), SceneDisForceColour);  // the head, just above the node
    QCOMPARE(canvas.pixel(x, y - 30), SceneDisForceColour);
    const int targetRow = ScreenY(view, 2 * m.Radius * (1 - 0.3333));
    QVERIFY(AnyPixel(canvas, QRect(x - 14, targetRow, 29, 1), SceneDisForceColour));
  }
  // Each is labelled right of the axis: the load's mass, the force's size.
  QCOMPARE(AnyPixel(canvas, QRect(x + 11, y + 8, 60, 11), SceneLoadColour), weight);
  QCOMPARE(AnyPixel(canvas, QRect(x + 11, y - 32, 120, 11), SceneDisForceColour), disForce);
  DrawScenePicture(m, view, canvas, TSceneExtras{true, false});
  QVERIFY(!AnyPixel(canvas, canvas.rect(), SceneLoadColour));
  QVERIFY(!AnyPixel(canvas, canvas.rect(), SceneDisForceColour));
}

void SceneViewTest::disForceShowsItsWay_data() {
  QTest::addColumn<double>("above");  // m, the top node over the force's target
  QTest::addColumn<int>("look");
  QTest::newRow("above the target: pushes down") << 0.01 << int(TDisForceLook::Down);
  QTest::newRow("below the target: pushes up") << -0.01 << int(TDisForceLook::Up);
  QTest::newRow("a pixel above: holds") << 1 / PixelsPerMeter << int(TDisForceLook::Holds);
  QTest::newRow("a pixel below: holds") << -1 / PixelsPerMeter << int(TDisForceLook::Holds);
  QTest::newRow("at the target: holds") << 0.0 << int(TDisForceLook::Holds);
  QTest::newRow("two pixels above: pushes down") << 2 / PixelsPerMeter << int(TDisForceLook::Down);
}

// Held at its target the force switches its way from step to step: it is
// drawn as holding, not as an arrow that flips; away from it the arrow
// points the way it pushes.
void SceneViewTest::disForceShowsItsWay() {
  QFETCH(double, above);
  QFETCH(int, look);
  TModel m = DesignRing();
  m.DisForceOn = true;
  m.Pos[0].Y = 2 * m.Radius * (1 - m.DisForceFraction) + above;
  QCOMPARE(int(DisForceLookOf(m)), look);
  const TViewState view = DesignView();
  QImage canvas = BlankCanvas();
  DrawScenePicture(m, view, canvas);
  const int x = ScreenX(view, 0.0), y = ScreenY(view, m.Pos[0].Y);
  const auto at = [&](int dx, int row) { return canvas.pixel(x + dx, row) == SceneDisForceColour; };
  // The heads are wide where they meet the shaft: near the node pointing
  // down, at the shaft's top pointing up.
  switch (TDisForceLook(look)) {
    case TDisForceLook::Down: QVERIFY(at(0, y - 30) && at(-3, y - 9) && !at(-3, y - 28)); break;
    case TDisForceLook::Up: QVERIFY(at(0, y - 20) && at(-3, y - 28) && !at(-3, y - 9)); break;
    case TDisForceLook::Holds: QVERIFY(!at(0, y - 30) && at(0, y - 10) && at(0, y + 10)); break;
  }
}

// With the scale, the floor stands on a hatched ground and the 1 m line is
// dashed and grey; the bare scene draws both as solid silver lines.
void SceneViewTest::groundAndDashedMetreLine() {
  const TModel m = DesignRing();
  const TViewState low = DesignView(), high = DesignView(0);  // the 1 m line on the floor's row
  QImage canvas = BlankCanvas();
  DrawScenePicture(m, low, canvas);
  QVERIFY(AnyPixel(canvas, QRect(100, 686, 100, 19), SceneGroundColour));
  QCOMPARE(canvas.pixel(100, 685), SceneSilver);
  DrawScenePicture(m, high, canvas);
  QVERIFY(AnyPixel(canvas, QRect(100, 685, 100, 1), SceneScaleLineColour));
  QVERIFY(AnyPixel(canvas, QRect(100, 685, 100, 1), SceneBlack));
  QVERIFY(!AnyPixel(canvas, QRect(100, 685, 100, 1), SceneSilver));
  DrawScenePicture(m, low, canvas, kBare);
  QVERIFY(!AnyPixel(canvas, QRect(100, 686, 100, 19), SceneGroundColour));
  DrawScenePicture(m, high, canvas, kBare);
  for (int x = 0; x < 577; ++x) QCOMPARE(canvas.pixel(x, 685), SceneSilver);
}

void SceneViewTest::followedView_data() {
  QTest::addColumn<double>("lift");
  QTest::addColumn<int>("verticalPosition");
  QTest::addColumn<bool>("followed");
  QTest::newRow("on the floor") << 0.0 << 200 << false;
  QTest::newRow("high, but within the view") << 0.3 << 200 << false;
  QTest::newRow("above the view") << 1.0 << 200 << true;
  QTest::newRow("far above a view moved up by the bar") << 3.0 << 0 << true;
  QTest::newRow("within a view moved up by the bar") << 1.0 << 0 << false;
}

// A ring above the view is kept just inside its top edge; otherwise the view
// is what the bars make it.
void SceneViewTest::followedView() {
  QFETCH(double, lift);
  QFETCH(int, verticalPosition);
  QFETCH(bool, followed);
  TModel m = DesignRing();
  for (TVec2& p : m.Pos) p.Y += lift;
  const TViewState view = DesignView(verticalPosition);
  const TViewState shown = FollowedView(m, view);
  QCOMPARE(shown.ViewOffsetX, view.ViewOffsetX);
  if (followed) {
    QCOMPARE(ScreenY(shown, m.Pos[0].Y), static_cast<int>(FollowMargin));
  } else {
    QCOMPARE(shown.ViewOffsetY, view.ViewOffsetY);
  }
  m.Pos[3].Y = std::numeric_limits<double>::quiet_NaN();  // one unknown node moves nothing
  QCOMPARE(FollowedView(m, view).ViewOffsetY, shown.ViewOffsetY);
  TModel none;
  QCOMPARE(FollowedView(none, view).ViewOffsetY, view.ViewOffsetY);
}

void SceneViewTest::labelsAfterReset() {
  TModel m = DesignRing();
  QImage canvas = BlankCanvas();
  TStatusLog log;
  DrawScene(m, DesignView(), canvas, log.Sink());
  const decltype(log.entries) expected = {{TStatusLabel::Time, "Time: 0s"},
                                          {TStatusLabel::Height, "Height: 0m"},
                                          {TStatusLabel::Vel, "Vel: 0m/s"},
                                          {TStatusLabel::Est, "Est: 0m"}};
  QVERIFY(log.entries == expected);
}

void SceneViewTest::timeLabelUsesLocaleSeparator_data() {
  QTest::addColumn<QLocale>("locale");
  QTest::addColumn<QString>("timeText");
  QTest::newRow("point") << QLocale(QLocale::English, QLocale::UnitedStates) << "Time: 0.0005s";
  QTest::newRow("comma") << QLocale(QLocale::German, QLocale::Germany) << "Time: 0,0005s";
}

void SceneViewTest::timeLabelUsesLocaleSeparator() {
  QFETCH(QLocale, locale);
  QFETCH(QString, timeText);
  QLocale::setDefault(locale);
  TModel m = DesignRing();
  m.SimTime = 0.00049;
  QImage canvas = BlankCanvas();
  TStatusLog log;
  DrawScene(m, DesignView(), canvas, log.Sink());
  QCOMPARE(QString::fromStdString(log.entries.at(0).second), timeText);
}

// A zero-length ring has no drag, so the apex estimate divides 0 by 0: the
// three labels before it are written, the estimate is not.
void SceneViewTest::labelErrorKeepsLaterLabels() {
  TModel m;
  ResetModel(m, TParameters{0.0, 0.12, 0.00165, 3900});
  QImage canvas = BlankCanvas();
  TStatusLog log;
  QVERIFY_THROWS_EXCEPTION(ArithmeticError, DrawScene(m, DesignView(), canvas, log.Sink()));
  QCOMPARE(log.entries.size(), std::size_t{3});
  QCOMPARE(log.entries.back().first, TStatusLabel::Vel);
  QCOMPARE(canvas.pixel(288, 685), SceneSilver);
}

// A time too large to round stops the draw at the first label: the picture
// is finished, no observable is recomputed.
void SceneViewTest::unshowableTimeStopsBeforeObservables() {
  TModel m = DesignRing();
  m.SimTime = 1e300;
  m.Height = 42.0;
  QImage canvas = BlankCanvas();
  TStatusLog log;
  QVERIFY_THROWS_EXCEPTION(ArithmeticError, DrawScene(m, DesignView(), canvas, log.Sink()));
  QVERIFY(log.entries.empty());
  QCOMPARE(m.Height, 42.0);
  QCOMPARE(canvas.pixel(288, 685), SceneSilver);
}

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  SceneViewTest test;
  return QTest::qExec(&test, argc, argv);
}

#include "scene_view_test.moc"
