// The headless keyboard, message boxes and debugger output, with their test hooks.
#include <gtest/gtest.h>

#include <string>

#include "platform/debug_output.h"
#include "platform/keyboard.h"
#include "platform/message_box.h"

namespace rvl::platform {
namespace {

// Each test starts with the keyboard, the recorded message boxes and the recorded debugger texts
// emptied and both echoes off, so nothing reaches standard error; TearDown switches both echoes
// back on for whatever runs after.
class DesktopServices : public ::testing::Test {
 protected:
  void SetUp() override { reset(false); }
  void TearDown() override { reset(true); }
  // Clearing also sets the running counts back to zero, as the last test checks with
  // debugOutputCount after clearDebugOutput.
  static void reset(bool echo) {
    testing::resetKeyboard();
    testing::clearMessageBoxes();
    testing::clearDebugOutput();
    testing::setMessageBoxEcho(echo);
    testing::setDebugOutputEcho(echo);
  }
};

// A press sets kKeyPressedSinceQuery until asyncKeyState is next asked about that same key; asking
// about another key, here 'A', leaves the press waiting.
TEST_F(DesktopServices, AKeyPressCountsUntilItsStateIsAskedFor) {
  EXPECT_EQ(asyncKeyState(kKeyEscape), 0);  // no keyboard: nothing pressed
  testing::pressKey(kKeyEscape);
  EXPECT_EQ(asyncKeyState('A'), 0);  // another key
  EXPECT_EQ(asyncKeyState(kKeyEscape), kKeyPressedSinceQuery);
  EXPECT_EQ(asyncKeyState(kKeyEscape), 0);

  // A held key reports kKeyDown on every query, with the pressed bit added only on the first query
  // after the hold began.
  testing::holdKey(kKeyEscape, true);
  EXPECT_EQ(asyncKeyState(kKeyEscape), kKeyDown | kKeyPressedSinceQuery);
  EXPECT_EQ(asyncKeyState(kKeyEscape), kKeyDown);
  testing::holdKey(kKeyEscape, false);
  EXPECT_EQ(asyncKeyState(kKeyEscape), 0);

  // These codes are accepted by pressKey but always read back as 0.
  for (int key : {-1, 256, 1 << 20}) {
    testing::pressKey(key);
    EXPECT_EQ(asyncKeyState(key), 0);
  }
  // resetKeyboard also drops a press that has not been queried yet.
  testing::pressKey(kKeyEscape);
  testing::resetKeyboard();
  EXPECT_EQ(asyncKeyState(kKeyEscape), 0);
}

TEST_F(DesktopServices, MessageBoxesAreRecordedAndAnsweredWithOk) {
  int owner = 0;
  // Every box is answered kButtonOk whatever its type; null text and caption are recorded as empty
  // strings, and the type is kept as given.
  EXPECT_EQ(messageBox(&owner, "text", "caption", kBoxOk), kButtonOk);
  EXPECT_EQ(messageBox(nullptr, nullptr, nullptr, 0x30), kButtonOk);
  auto boxes = testing::messageBoxes();
  ASSERT_EQ(boxes.size(), 2u);
  EXPECT_EQ(boxes[0].owner, &owner);
  EXPECT_EQ(boxes[0].text, "text");
  EXPECT_EQ(boxes[0].caption, "caption");
  EXPECT_EQ(boxes[0].type, kBoxOk);
  EXPECT_EQ(boxes[1].text, "");
  EXPECT_EQ(boxes[1].caption, "");
  EXPECT_EQ(boxes[1].type, 0x30u);

  // The record keeps the latest boxes, each text cut to its limit; the count goes on.
  testing::clearMessageBoxes();
  // Trace: kRecordedBoxes + 6 boxes titled "0", "1", … go in, the last with the long text; the
  // record drops the first six, so its front is "6", the back text is cut to
  // kRecordedBoxTextBytes, and the count still includes all of them.
  const std::string longText(testing::kRecordedBoxTextBytes + 10, 'x');
  for (size_t i = 0; i < testing::kRecordedBoxes + 6; ++i)
    messageBox(nullptr, i == testing::kRecordedBoxes + 5 ? longText.c_str() : std::to_string(i).c_str(), "c", kBoxOk);
  boxes = testing::messageBoxes();
  ASSERT_EQ(boxes.size(), testing::kRecordedBoxes);
  EXPECT_EQ(testing::messageBoxCount(), int64_t(testing::kRecordedBoxes + 6));
  EXPECT_EQ(boxes.front().text, "6");
  EXPECT_EQ(boxes.back().text, std::string(testing::kRecordedBoxTextBytes, 'x'));
}

TEST_F(DesktopServices, MessageBoxesAreWrittenToStandardError) {
  // With echo on, a box is written as "caption: text" plus a newline; with echo off, nothing is
  // written.
  testing::setMessageBoxEcho(true);
  ::testing::internal::CaptureStderr();
  messageBox(nullptr, "the text", "The Caption", kBoxOk);
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "The Caption: the text\n");
  testing::setMessageBoxEcho(false);
  ::testing::internal::CaptureStderr();
  messageBox(nullptr, "quiet", "c", kBoxOk);
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
}

TEST_F(DesktopServices, DebugOutputIsRecordedAndWrittenAsItIs) {
  testing::setDebugOutputEcho(true);
  ::testing::internal::CaptureStderr();
  // Texts are echoed exactly as given, with no newline added; a null text is neither written,
  // recorded nor counted, which is why the count is 2.
  outputDebugString("one\n");
  outputDebugString(nullptr);
  outputDebugString("two");
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "one\ntwo");
  EXPECT_EQ(testing::debugOutput(), (std::vector<std::string>{"one\n", "two"}));
  EXPECT_EQ(testing::debugOutputCount(), 2);

  testing::setDebugOutputEcho(false);
  // Trace: kRecordedTexts + 1 more texts keep only the newest kRecordedTexts, ending with that
  // index, while the count becomes 2 + kRecordedTexts + 1.
  for (size_t i = 0; i < testing::kRecordedTexts + 1; ++i) outputDebugString(std::to_string(i).c_str());
  const auto texts = testing::debugOutput();
  ASSERT_EQ(texts.size(), testing::kRecordedTexts);
  EXPECT_EQ(texts.back(), std::to_string(testing::kRecordedTexts));
  EXPECT_EQ(testing::debugOutputCount(), int64_t(testing::kRecordedTexts + 3));
  testing::clearDebugOutput();
  EXPECT_TRUE(testing::debugOutput().empty());
  EXPECT_EQ(testing::debugOutputCount(), 0);
}

}  // namespace
}  // namespace rvl::platform
