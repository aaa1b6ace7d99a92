// The tablet reader through the stand-in tablet (a pressure axis and injected packets),
// and on a real X server without a pen (Xvfb, when installed).
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include <unistd.h>

#include "platform/tablet.h"
#include "platform/window.h"
#include "ravelin.h"
#include "support/engine_fixture.h"
#include "support/xvfb.h"

namespace rvl::test {
namespace {

using platform::TabletPacket;
namespace hooks = platform::testing;

class Tablet : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    hooks::resetTablet();
    window_ = platform::testing::createHostWindow();
  }
  void TearDown() override {
    RVL_CloseTablet();
    hooks::resetTablet();
    platform::destroyWindow(window_);
    EngineTest::TearDown();
  }
  // A stand-in tablet with the axis, opened for the window.
  void open(int32_t minimum = 0, int32_t maximum = 1024) {
    hooks::installTablet(minimum, maximum);
    ASSERT_NE(RVL_InitTablet(window_), 0);
  }
  static void inject(std::vector<TabletPacket> packets) {
    for (const TabletPacket& p : packets) ASSERT_TRUE(hooks::injectPacket(p));
  }
  platform::WindowHandle window_ = nullptr;
};

// The scaled reader takes raw × 100 / (maximum − minimum), truncated, capped at 100 and floored at
// 1. The raw reader has the same scale and cap but no floor. For example, -512..512 with raw 256
// gives 256 × 100 / 1024 = 25.
TEST_F(Tablet, RawPressureScalesByHundredOverTheAxisRange) {
  struct Case {
    int32_t minimum, maximum;
    uint32_t raw;
    int32_t pressure, rawPressure;
  };
  const Case cases[] = {
      {0, 1024, 1024, 100, 100},
      {0, 1024, 512, 50, 50},
      {0, 1024, 0, 1, 0},          // nothing pressed still paints at 1
      {0, 1024, 10, 1, 0},         // 0.977 truncates to 0
      {0, 1024, 11, 1, 1},         // 1.07
      {0, 1024, 1023, 99, 99},     // 99.90
      {0, 1024, 5000, 100, 100},   // past the axis maximum: full pressure
      {0, 1024, 0xFFFFFFFFu, 100, 100},
      {100, 1124, 612, 59, 59},    // the minimum is not subtracted: 612 × 100/1024 = 59.77
      {0, 2047, 1000, 48, 48},     // 1000 × 100/2047 = 48.85
      {0, 1, 1, 100, 100},
      {-512, 512, 256, 25, 25},    // range 1024 across zero
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.minimum << ".." << c.maximum << " raw " << c.raw);
    // Each case opens its own context and closes it at the end, so every case starts with an empty
    // queue and its own axis.
    open(c.minimum, c.maximum);
    inject({{0, 0, 0, c.raw}});
    ASSERT_EQ(RVL_ReadTabletPackets(), 1);
    EXPECT_EQ(RVL_ReadRawTabletPressure(0), c.rawPressure);
    EXPECT_EQ(RVL_ReadTabletPressure(0), c.pressure);
    RVL_CloseTablet();
  }
}

// The output extent follows the screen size set through the hook, with Y negated, so a 1280 × 1024
// screen gives 1280 and -1024.
TEST_F(Tablet, OpensTheContextWithItsSettings) {
  hooks::setScreenSize(1280, 1024);
  open();
  EXPECT_TRUE(hooks::tabletContextOpen());
  EXPECT_EQ(hooks::lastContextWindow(), window_);
  platform::TabletContextSettings s = hooks::lastContextSettings();
  EXPECT_STREQ(s.name, "ravelin tablet context");
  EXPECT_EQ(s.options, 1u);
  EXPECT_EQ(s.packetData, 0x582u);
  EXPECT_EQ(s.packetMode, 0u);
  EXPECT_EQ(s.moveMask, 0x582u);
  EXPECT_EQ(s.buttonUpMask, s.buttonDownMask);
  EXPECT_EQ(s.outOriginX, 0);
  EXPECT_EQ(s.outOriginY, 0);
  EXPECT_EQ(s.outExtentX, 1280);
  EXPECT_EQ(s.outExtentY, -1024);
}

// Of 300 packets injected, only the oldest 256 fit the queue. The X = i and Y = 2i checks show
// that the batch keeps arrival order.
TEST_F(Tablet, PacketsComeInBatchesOfTheOldest256AndAFullQueueDropsTheRest) {
  open();
  for (int32_t i = 0; i < 300; ++i) inject({{0, i, 2 * i, uint32_t(i)}});
  ASSERT_EQ(RVL_ReadTabletPackets(), 256);  // the queue holds 256
  for (int32_t i : {0, 1, 128, 255}) {
    EXPECT_EQ(RVL_ReadTabletX(i), i);
    EXPECT_EQ(RVL_ReadTabletY(i), 2 * i);
    EXPECT_EQ(RVL_PacketStatus(i), 0);
  }
  EXPECT_EQ(RVL_ReadTabletPackets(), 0);  // packets 256 to 299 were lost
  EXPECT_EQ(RVL_ReadTabletX(0), 0);       // and the count is 0 again

  // The first packet after the loss says so in its status.
  inject({{0, 7, 8, 9}, {0, 10, 11, 12}});
  ASSERT_EQ(RVL_ReadTabletPackets(), 2);
  EXPECT_EQ(RVL_PacketStatus(0), int32_t(platform::kTabletStatusQueueError));
  EXPECT_EQ(RVL_ReadTabletX(0), 7);
  EXPECT_EQ(RVL_PacketStatus(1), 0);
}

// With no packet at the index, the reader returns the last pressure and then raises it by 25, up
// to 100. After a reset that gives 10, 35, 60, 85, 100. With no context the value stays put.
TEST_F(Tablet, ReadsPastTheBatchClimbFromTheLastPressureByTwentyFive) {
  // Without a context: the load-time 100, then 10 after a reset, unchanged by reads.
  EXPECT_EQ(RVL_ReadTabletPressure(0), 100);
  EXPECT_EQ(RVL_ResetTabletPressure(), 0);
  EXPECT_EQ(RVL_ReadTabletPressure(0), 10);
  EXPECT_EQ(RVL_ReadTabletPressure(0), 10);

  open();
  RVL_ResetTabletPressure();
  EXPECT_EQ(RVL_ReadTabletPackets(), 0);
  for (int32_t expected : {10, 35, 60, 85, 100, 100}) EXPECT_EQ(RVL_ReadTabletPressure(0), expected);

  // A packet's pressure becomes the last pressure; the climb starts from it.
  inject({{0, 0, 0, 410}});  // 40.04
  ASSERT_EQ(RVL_ReadTabletPackets(), 1);
  EXPECT_EQ(RVL_ReadTabletPressure(0), 40);
  for (int32_t expected : {40, 65, 90, 100}) EXPECT_EQ(RVL_ReadTabletPressure(1), expected);

  // The raw reader neither falls back nor moves the last pressure.
  RVL_ResetTabletPressure();
  // A raw pressure of 0 and an index past the batch both read 0 raw. The scaled read of index 1
  // then gives 10, which shows that the raw reads left the reset value untouched.
  inject({{0, 0, 0, 0}});
  ASSERT_EQ(RVL_ReadTabletPackets(), 1);
  EXPECT_EQ(RVL_ReadRawTabletPressure(0), 0);
  EXPECT_EQ(RVL_ReadRawTabletPressure(1), 0);
  EXPECT_EQ(RVL_ReadTabletPressure(1), 10);
}

// The reset answers with the number of queued packets it discarded: 3 here, and 0 once the queue
// is empty.
TEST_F(Tablet, ResetEmptiesTheQueue) {
  open();
  inject({{0, 1, 1, 1}, {0, 2, 2, 2}, {0, 3, 3, 3}});
  EXPECT_EQ(RVL_ResetTabletPressure(), 3);
  EXPECT_EQ(RVL_ReadTabletPackets(), 0);
  EXPECT_EQ(RVL_ResetTabletPressure(), 0);
}

// Only bit 0x10 decides the result: 0x0F reads 0, while 0x11, 0x12 and all-ones read 1. The status
// itself comes back unchanged as a signed value.
TEST_F(Tablet, StatusBit0x10IsTheEraserEnd) {
  open();
  const uint32_t statuses[] = {0x10, 0x00, 0x0F, 0x11, 0x12, 0xFFFFFFFFu};
  for (uint32_t s : statuses) inject({{s, 0, 0, 100}});
  ASSERT_EQ(RVL_ReadTabletPackets(), 6);
  const int32_t invert[] = {1, 0, 0, 1, 1, 1};
  for (int32_t i = 0; i < 6; ++i) {
    EXPECT_EQ(RVL_IsPacketInvert(i), invert[i]) << "status " << statuses[i];
    EXPECT_EQ(RVL_PacketStatus(i), int32_t(statuses[i]));
  }
}

// The origin is subtracted when a packet is read, so packet 0 changes after RVL_SetTabletOrigin
// without being read again. From (200, 100), 250 becomes 50, 90 becomes -10, and INT32_MAX becomes
// INT32_MAX − 100.
TEST_F(Tablet, PositionsAreRelativeToTheWindowsClientOrigin) {
  EXPECT_EQ(RVL_SetTabletOrigin(), 0);  // no context
  hooks::setClientOrigin(200, 100);
  open();
  inject({{0, 250, 130, 512}, {0, 150, 90, 512}, {0, INT32_MIN, INT32_MAX, 0}});
  ASSERT_EQ(RVL_ReadTabletPackets(), 3);
  EXPECT_EQ(RVL_ReadTabletX(0), 250);  // origin (0, 0) until set
  EXPECT_EQ(RVL_ReadTabletY(0), 130);
  EXPECT_NE(RVL_SetTabletOrigin(), 0);
  EXPECT_EQ(RVL_ReadTabletX(0), 50);
  EXPECT_EQ(RVL_ReadTabletY(0), 30);
  EXPECT_EQ(RVL_ReadTabletX(1), -50);
  EXPECT_EQ(RVL_ReadTabletY(1), -10);
  EXPECT_EQ(RVL_ReadTabletX(2), INT32_MIN);  // stays in range rather than wrapping
  EXPECT_EQ(RVL_ReadTabletY(2), INT32_MAX - 100);

  // A window the system does not know has no origin: (0, 0).
  RVL_CloseTablet();
  // An unknown handle still opens a context. With DISPLAY unset, the origin lookup reaches no
  // server, so RVL_SetTabletOrigin answers 0 and X keeps the raw 250.
  ASSERT_NE(RVL_InitTablet(reinterpret_cast<RVL_Window>(uintptr_t(0x1234))), 0);
  EXPECT_EQ(RVL_ReadTabletPackets(), 0);
  inject({{0, 250, 130, 512}});
  ASSERT_EQ(RVL_ReadTabletPackets(), 1);
  {
    DisplayVariable noDisplay(nullptr);
    EXPECT_EQ(RVL_SetTabletOrigin(), 0);
  }
  EXPECT_EQ(RVL_ReadTabletX(0), 250);
}

// Negative indexes and indexes at or above the count of 2 make every per-packet reader answer 0.
// The scaled pressure instead falls back to the last value, 50 from 512 × 100 / 1024.
TEST_F(Tablet, IndexesAtOrAboveTheCountReadNothing) {
  open();
  inject({{0x10, 300, 400, 512}, {0x10, 301, 401, 512}});
  ASSERT_EQ(RVL_ReadTabletPackets(), 2);
  RVL_ReadTabletPressure(0);  // last pressure 50
  for (int32_t index : {2, 3, 255, 256, -1, -2, INT32_MIN, INT32_MAX}) {
    SCOPED_TRACE(index);
    EXPECT_EQ(RVL_ReadTabletX(index), 0);
    EXPECT_EQ(RVL_ReadTabletY(index), 0);
    EXPECT_EQ(RVL_PacketStatus(index), 0);
    EXPECT_EQ(RVL_IsPacketInvert(index), 0);
    EXPECT_EQ(RVL_ReadRawTabletPressure(index), 0);
  }
  EXPECT_EQ(RVL_ReadTabletPressure(-1), 50);  // the fallback, not a packet
  EXPECT_EQ(RVL_ReadTabletX(1), 301);
}

// Three ways to fail to open are tried, with DISPLAY unset so no real server is reached. An axis
// whose minimum equals its maximum has a range of 0 and is refused.
TEST_F(Tablet, WithoutAContextEveryReaderAnswersNoContext) {
  struct Opening {
    const char* what;
    void (*prepare)();
  };
  const Opening openings[] = {
      {"no tablet", [] { hooks::removeTablet(); }},
      {"an axis without a range", [] { hooks::installTablet(512, 512); }},
      {"a context that cannot be opened", [] {
         hooks::installTablet(0, 1024);
         hooks::failNextTabletOpen();
       }},
  };
  DisplayVariable noDisplay(nullptr);
  for (const Opening& o : openings) {
    SCOPED_TRACE(o.what);
    o.prepare();
    EXPECT_EQ(RVL_InitTablet(window_), 0);
    EXPECT_FALSE(hooks::tabletContextOpen());
    EXPECT_FALSE(hooks::injectPacket({0x10, 5, 5, 512}));
    EXPECT_EQ(RVL_ReadTabletPackets(), 0);
    EXPECT_EQ(RVL_SetTabletOrigin(), 0);
    // Without a context the reset discards nothing and sets the last pressure to 10, which the
    // next read returns without climbing.
    EXPECT_EQ(RVL_ResetTabletPressure(), 0);
    EXPECT_EQ(RVL_ReadTabletPressure(0), 10);
    EXPECT_EQ(RVL_ReadRawTabletPressure(0), 0);
    EXPECT_EQ(RVL_IsPacketInvert(0), 0);
    EXPECT_EQ(RVL_PacketStatus(0), 0);
    EXPECT_EQ(RVL_ReadTabletX(0), 0);
    EXPECT_EQ(RVL_ReadTabletY(0), 0);
    EXPECT_EQ(RVL_CloseTablet(), 0);
  }
}

// After the close, the readers answer as if nothing were queued. A second close returns 0 because
// no context is left.
TEST_F(Tablet, AClosedContextKeepsItsPacketsButReadsNone) {
  open();
  inject({{0x10, 9, 9, 512}});
  ASSERT_EQ(RVL_ReadTabletPackets(), 1);
  EXPECT_NE(RVL_CloseTablet(), 0);
  EXPECT_FALSE(hooks::tabletContextOpen());
  EXPECT_EQ(RVL_ReadTabletX(0), 0);
  EXPECT_EQ(RVL_IsPacketInvert(0), 0);
  EXPECT_EQ(RVL_ReadTabletPressure(0), 100);  // the last pressure, unchanged
  EXPECT_EQ(RVL_CloseTablet(), 0);
}

TEST_F(Tablet, OpeningAgainClosesTheEarlierContext) {
  open();
  inject({{0, 1, 1, 1}});
  // Opening again replaces the context and its queue, so the packet injected before is gone. With
  // the new axis, 1024 × 100 / 2048 gives 50.
  open(0, 2048);
  EXPECT_TRUE(hooks::tabletContextOpen());
  EXPECT_EQ(RVL_ReadTabletPackets(), 0);  // a new, empty queue
  inject({{0, 1, 1, 1024}});
  ASSERT_EQ(RVL_ReadTabletPackets(), 1);
  EXPECT_EQ(RVL_ReadRawTabletPressure(0), 50);  // the new axis
}

TEST_F(Tablet, EngineResetClosesTheContext) {
  open();
  RVL_ResetTabletPressure();
  // The engine reset closes the context and sets the last pressure back to 100 from the 10 left by
  // the tablet reset.
  rvl::resetEngine();
  EXPECT_FALSE(hooks::tabletContextOpen());
  EXPECT_EQ(RVL_ReadTabletPressure(0), 100);
  EXPECT_EQ(RVL_CloseTablet(), 0);
}

// The test skips when the build has no X support or Xvfb gives no display.
TEST_F(Tablet, OnAnXServerWithoutAPenNoTabletOpens) {
  if (!platform::tabletReadsDisplay()) GTEST_SKIP() << "built without the X libraries";
  Xvfb server("800x600x24");
  if (server.display().empty()) GTEST_SKIP() << "Xvfb is not installed or did not start";
  DisplayVariable display(server.display().c_str());

  // A loaded machine may take a moment to let the first client in.
  int32_t width = 0, height = 0;
  // The loop makes up to 100 attempts 20 ms apart, about two seconds in all, and stops as soon as
  // the screen reads 800 wide.
  for (int attempt = 0; attempt < 100 && width != 800; ++attempt) {
    if (attempt > 0) usleep(20000);
    platform::primaryScreenSize(width, height);
  }
  platform::TabletAxis axis{};
  EXPECT_EQ(platform::tabletPressureAxis(axis), 0u);  // the core pointer has no pressure
  EXPECT_EQ(width, 800);
  EXPECT_EQ(height, 600);

  EXPECT_EQ(RVL_InitTablet(window_), 0);
  EXPECT_FALSE(hooks::tabletContextOpen());
  EXPECT_EQ(RVL_SetTabletOrigin(), 0);
  EXPECT_EQ(RVL_ReadTabletPackets(), 0);
  EXPECT_EQ(RVL_ReadTabletPressure(0), 100);
  EXPECT_EQ(RVL_ReadTabletX(0), 0);
  EXPECT_EQ(RVL_CloseTablet(), 0);

  // A window id the server does not have is refused, not fatal.
  int32_t x = 7, y = 7;
  // The call answers false for a window id the server does not have, instead of ending the
  // process.
  EXPECT_FALSE(platform::clientOriginOnScreen(reinterpret_cast<platform::WindowHandle>(uintptr_t(0x7fffff)), x, y));
}

}  // namespace
}  // namespace rvl::test
