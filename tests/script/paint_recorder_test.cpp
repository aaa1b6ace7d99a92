// The paint-script recorder: the file the paint_ functions write, byte for byte.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <string>
#include <vector>

#include "script/lua_fixture.h"

namespace rvl::test {
namespace {

// Each test runs with a fresh "scripts" folder under the scratch directory, which is set as the
// start directory, so the recorder's file can appear only where file() looks.
class PaintRecorder : public LuaFixture {
 protected:
  void SetUp() override {
    LuaFixture::SetUp();
    dir_ = scratch_.dir() + "/";
    RVL_SetStartDir(dir_.c_str());
    // ASSERT stops the test if the folder cannot be made, because every later check reads or
    // expects a file inside it.
    ASSERT_EQ(mkdir((dir_ + "scripts").c_str(), 0700), 0);
  }
  std::string file() const { return dir_ + "scripts/luapaint.srp"; }
  // The file is read as raw bytes, so CR LF endings and embedded NUL bytes take part in the
  // comparison.
  std::string written() const {
    const auto bytes = readBytes(file());
    return {bytes.begin(), bytes.end()};
  }
  // Lines joined with CR LF, each ended by one.
  static std::string lines(const std::vector<std::string>& all) {
    std::string out;
    for (const auto& l : all) out += l + "\r\n";
    return out;
  }
  // Every opened recording begins with these six lines; the seed is whatever paint_open was given,
  // written as text, and is empty when paint_open gets no argument.
  static std::string header(const std::string& seed) {
    return lines({"1554", "Description", "1", " ", "RandomSeed", seed});
  }
  std::string dir_;
};

TEST_F(PaintRecorder, OpenAndCloseWriteTheHeaderAndTheEnd) {
  runLua("paint_open(7) paint_close()");
  EXPECT_EQ(written(), lines({"1554", "Description", "1", " ", "RandomSeed", "7", "ScriptEnd"}));
  // The second run rewrites the file instead of appending to it, so only one header is expected;
  // after the first paint_close, the second paint_close and paint_dab add nothing.
  runLua("paint_open('seed text') paint_close() paint_close() paint_dab(1, 2, 3)");  // replaced; closed stays closed
  EXPECT_EQ(written(), header("seed text") + lines({"ScriptEnd"}));
  EXPECT_TRUE(platform::testing::messageBoxes().empty());
}

// One recording with every kind of record, compared with the file written out by hand.
TEST_F(PaintRecorder, EveryRecordIsWrittenInCallOrder) {
  runLua(
      "paint_open(12345)\n"
      "paint_select_brush('Oil', 3, 'wet')\n"
      "paint_brush_size(12) paint_brush_density(0.5) paint_brush_opacity(1 / 3)\n"
      "paint_brush_color(1, 0.5, 0)\n"
      "paint_set_color_banks('bank', 1, 0, 0.5, 0.2, 0.4, 0.6, 0.8, 1, 0, 0.1, 0.3, 0.7)\n"
      "paint_stroke_start(2, 'pen') paint_stroke_pos(10.5, 3, 0.5) paint_stroke_pos(-1, 1e20, '7')"
      " paint_stroke_stop()\n"
      "paint_line(1, 2, 3, 4)\n"
      "paint_spline(1, 2, 3, 4, 5, 6, 7, 8)\n"
      "paint_dab(100, 200, 0.25)\n"
      "paint_filter(1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 'Blur')\n"
      "paint_close()");
  // Colour values are trunc(v * 255): 0.5 gives 127.5 and so 127, 0.2 gives 51, 0.1 gives 25.5 and
  // so 25, and 0.7 gives 178.5 and so 178. Other numbers keep 14 significant digits, so 1 / 3
  // becomes 0.33333333333333. A stroke adds an opening SmoothPlot2 ending "1 0" and a closing one
  // ending "0 1" around the plotted points.
  const std::string expected =
      header("12345") +
      lines({"SelectBrush", "Oil", "3", "wet",                                  //
             "SetBrushSize", "12", "SetBrushDensity", "0.5",                  //
             "SetBrushOpacity", "0.33333333333333",                           //
             "SetColor", "255", "127", "0",                                   //
             "SetColorBanks", "bank", "255", "0", "127", "51", "102", "153", "204", "255", "0", "25", "76", "178",
             "DrawStart", "2", "pen", "-1",                                   //
             "SmoothPlot2", "0", "0", "0", "1", "0",                          //
             "SmoothPlot2", "10.5", "3", "0.5", "0", "0",                     //
             "SmoothPlot2", "-1", "1e+20", "7", "0", "0",                     //
             "SmoothPlot2", "0", "0", "0", "0", "1",                          //
             "DrawStop", "1",                                                 //
             "Line2", "1", "2", "3", "4",                                     //
             "Spline", "1", "2", "3", "4", "5", "6", "7", "8",                //
             "Dab", "100", "200", "0.25",                                     //
             "Filter", "1", "2", "3", "4", "5", "6", "7", "8", "9", "10", "11", "12", "13", "14", "15", "16", "17",
             "18", "19", "Blur",                                              //
             "ScriptEnd"});
  EXPECT_EQ(written(), expected);
}

// Colour values are trunc(v * 255), not clamped, read as numbers (0 for anything else);
// other values are text, and a value without text is an empty line.
TEST_F(PaintRecorder, ValuesAsText) {
  // Colours truncate toward zero and are not clamped: 1.5 gives 382.5 and so 382, -0.5 gives
  // -127.5 and so -127, and the string '0.2' is read as 51. nil, a table and 'x' give 0. paint_dab
  // with nil, true and a table writes three empty lines, and 2^53 prints as 9.007199254741e+15.
  runLua(
      "paint_open() paint_brush_color(1.5, -0.5, '0.2') paint_brush_color(nil, {}, 'x')\n"
      "paint_dab(nil, true, {}) paint_brush_size(0.1 + 0.2) paint_brush_size(-0.0) paint_brush_size(2^53)\n"
      "paint_set_color_banks(nil) paint_line('a\\0b', 1e-300)");
  // The Lua string 'a\0b' keeps its NUL byte, so the expected text is built with an explicit
  // length of 3 instead of stopping at the NUL.
  const std::string nul("a\0b", 3);
  EXPECT_EQ(written(), header("") + lines({"SetColor", "382", "-127", "51", "SetColor", "0", "0", "0",  //
                                           "Dab", "", "", "",                                          //
                                           "SetBrushSize", "0.3", "SetBrushSize", "-0",                 //
                                           "SetBrushSize", "9.007199254741e+15",                       //
                                           "SetColorBanks", "", "0", "0", "0", "0", "0", "0", "0", "0", "0", "0",
                                           "0", "0",  //
                                           "Line2", nul, "1e-300", "", ""}));
}

// A recording the run ends has no "ScriptEnd"; nothing is written while no file is open.
TEST_F(PaintRecorder, UnfinishedAndUnopenedRecordings) {
  // While no recording is open, records and paint_close write nothing, and not even an empty file
  // is created.
  runLua("paint_dab(1, 2, 3) paint_stroke_start(1, 2) paint_close()");
  EXPECT_FALSE(fileExists(file()));

  // A run that ends without paint_close leaves the records written so far, with no ScriptEnd.
  runLua("paint_open(1) paint_dab(1, 2, 3)");
  EXPECT_EQ(written(), header("1") + lines({"Dab", "1", "2", "3"}));
  // A run error shows its one box and leaves the file as it stood before the error.
  runLua("paint_open(2) paint_brush_size(4) error('stopped')");
  EXPECT_EQ(written(), header("2") + lines({"SetBrushSize", "4"}));
  EXPECT_EQ(platform::testing::messageBoxes().size(), 1u);

  // A second paint_open starts the file again.
  runLua("paint_open(1) paint_dab(1, 2, 3) paint_open(9) paint_close()");
  // Reopening drops the first recording, so only the seed 9 header and ScriptEnd remain.
  EXPECT_EQ(written(), header("9") + lines({"ScriptEnd"}));
}

TEST_F(PaintRecorder, AFileThatCannotBeCreatedIsNoError) {
  // Without the folder the file cannot be created; the script goes on, shows no box and writes
  // nothing.
  ASSERT_EQ(rmdir((dir_ + "scripts").c_str()), 0);
  EXPECT_EQ(runLua("paint_open(1) paint_dab(1, 2, 3) paint_close() report('went on')"),
            std::vector<std::string>{"went on"});
  EXPECT_FALSE(fileExists(file()));
  EXPECT_TRUE(platform::testing::messageBoxes().empty());
}

// The file lies under the start directory whether or not it ends with a separator.
TEST_F(PaintRecorder, TheStartDirectoryNeedNotEndWithASeparator) {
  // This removes the trailing "/" that SetUp added, leaving the bare directory path.
  const std::string bare = dir_.substr(0, dir_.size() - 1);
  RVL_SetStartDir(bare.c_str());
  runLua("paint_open(3) paint_close()");
  EXPECT_EQ(written(), header("3") + lines({"ScriptEnd"}));
}

}  // namespace
}  // namespace rvl::test
