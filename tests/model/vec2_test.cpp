// Vector operations and the mirror slots.
#include <gtest/gtest.h>

#include <cmath>

#include "fixtures.h"
#include "model/arith/vec2.h"

namespace ringjump {
namespace {

void ExpectVec(TVec2 v, double x, double y) {
  EXPECT_EQ(v.X, x);
  EXPECT_EQ(v.Y, y);
}

TEST(Vec2, OperationsFollowTheirDefinitions) {
  ExpectVec(VecAdd({3, 4}, {1, -1}), 4, 3);
  ExpectVec(VecSub({3, 4}, {1, 1}), 2, 3);  // second operand subtracted from the first
  ExpectVec(VecScale({1, -2}, 3), 3, -6);
  EXPECT_EQ(VecLength({3, 4}), 5);
  EXPECT_EQ(VecLength({0, 0}), 0);
  EXPECT_EQ(VecDot({1, 2}, {3, 4}), 11);
  EXPECT_EQ(VecCross({1, 0}, {0, 1}), 1);  // counter-clockwise is positive
  EXPECT_EQ(VecCross({0, 1}, {1, 0}), -1);
  ExpectVec(VecMirror({2, 5}), -2, 5);
}

TEST(Vec2, MirrorOfAxisPointIsNegativeZero) {
  const TVec2 m = VecMirror({0.0, 1.0});
  EXPECT_EQ(m.X, 0.0);
  EXPECT_TRUE(std::signbit(m.X));
}

TEST(Vec2, SignTreatsBothZerosAsZero) {
  EXPECT_EQ(Sign(2.5), 1.0);
  EXPECT_EQ(Sign(-1e-300), -1.0);
  EXPECT_EQ(Sign(0.0), 0.0);
  EXPECT_EQ(Sign(-0.0), 0.0);
}

// Every integrated node gets a distinct position and velocity.
TModel NumberedRing() {
  TModel m = test::DefaultRing();
  for (int i = 0; i < kNodeSlots; ++i) {
    m.Pos[i] = {i + 0.25, 100.0 + i};
    m.Vel[i] = {-i - 0.5, 200.0 + i};
    m.Acc[i] = {300.0 + i, 400.0 + i};
  }
  return m;
}

TEST(MirrorSlots, HoldMirrorImagesOfNodes19_18_2_1) {
  TModel m = NumberedRing();
  const TModel before = m;
  UpdateMirrorSlots(m);
  const int source[4] = {19, 18, 2, 1};  // for slots 21, 22, 23, 24
  for (int k = 0; k < 4; ++k) {
    const int slot = 21 + k;
    ExpectVec(m.Pos[slot], -before.Pos[source[k]].X, before.Pos[source[k]].Y);
    ExpectVec(m.Vel[slot], -before.Vel[source[k]].X, before.Vel[source[k]].Y);
  }
  for (int i = 0; i < kNodeSlots; ++i) {
    ExpectVec(m.Acc[i], before.Acc[i].X, before.Acc[i].Y);  // Acc is never touched
    if (i <= 20) {
      ExpectVec(m.Pos[i], before.Pos[i].X, before.Pos[i].Y);
      ExpectVec(m.Vel[i], before.Vel[i].X, before.Vel[i].Y);
    }
  }
}

TEST(MirrorSlots, IgnoreNodesTheyDoNotMirror) {
  TModel m = NumberedRing();
  UpdateMirrorSlots(m);
  const TModel mirrored = m;
  for (int i : {0, 3, 10, 17, 20}) {
    m.Pos[i] = {-7.0, -7.0};
    m.Vel[i] = {-7.0, -7.0};
  }
  UpdateMirrorSlots(m);
  for (int slot = 21; slot < 25; ++slot) {
    ExpectVec(m.Pos[slot], mirrored.Pos[slot].X, mirrored.Pos[slot].Y);
    ExpectVec(m.Vel[slot], mirrored.Vel[slot].X, mirrored.Vel[slot].Y);
  }
}

}  // namespace
}  // namespace ringjump
