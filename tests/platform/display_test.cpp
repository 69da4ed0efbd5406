// Whether the desktop program has a display to open its window on.
#include <gtest/gtest.h>

#include "platform/platform.h"

namespace ringjump {
namespace {

TEST(NoDisplay, DecidedFromTheEnvironment) {
  struct TCase {
    const char* qpa;
    const char* display;
    const char* wayland;
    bool refused;
  } const cases[] = {
      {nullptr, nullptr, nullptr, true},       // a plain ssh session or a service
      {"", "", "", true},                      // set but empty counts as unset
      {nullptr, ":0", nullptr, false},         // X11
      {nullptr, nullptr, "wayland-0", false},  // Wayland
      {"offscreen", nullptr, nullptr, false},  // needs no display server
      {"vnc:size=800x600", nullptr, nullptr, false},
      {"xcb", nullptr, "wayland-0", true},  // X11 asked for, none there
      {"xcb:foo", ":1", nullptr, false},
      {"wayland-egl", nullptr, "wayland-1", false},
      {"wayland;xcb", ":0", nullptr, false},  // the fallback has its server
      {"wayland;xcb", nullptr, nullptr, true},
      {";", ":0", nullptr, false},  // no name: Qt's default
  };
  for (const TCase& c : cases) {
    const std::string why = NoDisplayReasonOf(c.qpa, c.display, c.wayland);
    EXPECT_EQ(!why.empty(), c.refused) << (c.qpa ? c.qpa : "(unset)") << " " << (c.display ? c.display : "-") << " "
                                       << (c.wayland ? c.wayland : "-");
    EXPECT_EQ(why.find('\n'), std::string::npos);
  }
}

}  // namespace
}  // namespace ringjump
