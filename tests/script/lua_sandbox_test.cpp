// A filter script is untrusted input: what it can reach, precompiled chunks, memory,
// scripts that never end, the pattern matcher's depth, and files left open.
#include <gtest/gtest.h>

#include <dirent.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "script/lua_fixture.h"

namespace rvl::test {
namespace {

using LuaSandbox = LuaFixture;

bool contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// The one box a run showed.
std::string onlyBox() {
  const auto boxes = platform::testing::messageBoxes();
  EXPECT_EQ(boxes.size(), 1u);
  if (boxes.size() != 1) return "";
  EXPECT_EQ(boxes[0].caption, "Lua Script Error");
  return boxes[0].text;
}

// The process's open file descriptors.
int openFiles() {
  int count = 0;
  if (DIR* dir = opendir("/proc/self/fd")) {
    while (readdir(dir)) ++count;
    closedir(dir);
  }
  return count;
}

TEST_F(LuaSandbox, OnlyWhatAPixelFilterNeedsIsOpen) {
  const auto out = runLua(
      "local absent = {io = io, package = package, debug = debug, dofile = dofile, loadfile = loadfile,"
      " require = require, module = module, newproxy = newproxy, execute = os.execute, exit = os.exit,"
      " getenv = os.getenv, remove = os.remove, rename = os.rename, tmpname = os.tmpname, setlocale = os.setlocale}\n"
      "local found = {} for name in pairs(absent) do found[#found + 1] = name end\n"
      "report(#found)\n"
      "report(type(os.clock), type(os.time), type(os.date), type(os.difftime), type(string.format),"
      " type(table.concat), type(math.floor), type(coroutine.wrap), type(pcall), type(loadstring), type(load))\n"
      "local n = 0 for _ in pairs(os) do n = n + 1 end report(n)\n"
      "report(os.difftime(10, 4), math.floor(2.5), ('%d'):format(7), table.concat({1, 2}, ','), #os.date('%Y'))");
  EXPECT_EQ(out, (std::vector<std::string>{"0",
                                           "function function function function function function function "
                                           "function function function function",
                                           "4", "6 2 7 1,2 4"}));
  EXPECT_TRUE(platform::testing::messageBoxes().empty());
}

// A chunk whose first byte is 27 is precompiled code, which Lua 5.1 runs unverified: it is
// refused in the script file (after a "#" line too) and in load and loadstring alike.
TEST_F(LuaSandbox, PrecompiledChunksAreRefused) {
  const auto layer = layerCopy();
  const std::string binary = std::string("\x1bLua") + '\x51' + std::string(20, '\0');
  struct Case {
    const char* name;
    std::string file;
  };
  const std::vector<Case> cases = {
      {"script file", binary},
      {"script file after a # line", "#!/usr/bin/lua\n" + binary},
      {"loadstring", std::string(kReportPrelude) + "set_rgb(0, 0, 1, 1, 1) loadstring(string.dump(function() end))"},
      {"load", std::string(kReportPrelude) +
                   "local dump, done = string.dump(function() end), false\n"
                   "load(function() if done then return nil end done = true return dump end)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    platform::testing::clearMessageBoxes();
    runFile(writeScript("binary.lua", c.file));
    EXPECT_TRUE(contains(onlyBox(), "precompiled chunks are refused"));
    EXPECT_EQ(layerCopy(), layer);
  }
  // The refusal is an error the script can catch; source chunks load as usual.
  platform::testing::clearMessageBoxes();
  EXPECT_EQ(runLua("report(pcall(loadstring, string.dump(function() end)))\n"
                   "report(loadstring('return 6 * 7')(), loadstring('x ='))\n"
                   "local parts = {'return ', '1 + ', '2'} local i = 0\n"
                   "report(load(function() i = i + 1 return parts[i] end)())"),
            (std::vector<std::string>{"false loadstring: precompiled chunks are refused",
                                      "42 nil [string \"x =\"]:1: unexpected symbol near '<eof>'", "3"}));
  EXPECT_TRUE(platform::testing::messageBoxes().empty());
  // A "#" first line of a source file is skipped and keeps the line numbers.
  runFile(writeScript("hash.lua", "#!/usr/bin/lua\nset_rgb(0, 0, 1, 1, 1)\nerror('line three')"));
  EXPECT_TRUE(contains(onlyBox(), "hash.lua:3: line three"));
}

// The state's memory is capped: a script that allocates without end gets Lua's memory
// error; what flush stored stays, and the next run has its memory again.
TEST_F(LuaSandbox, MemoryIsCapped) {
  constexpr size_t kCap = size_t(2) << 20;
  rvl::testing::setLuaMemoryCap(kCap);
  const std::vector<std::string> hogs = {
      "local t = {} for i = 1, 1e9 do t[i] = {i} end",
      "local s = 'x' while true do s = s .. s end",
      "local s = string.rep('x', 1e9)",
      "local t = {} while true do t[#t + 1] = tostring(#t) .. 'abc' end",
  };
  for (const std::string& hog : hogs) {
    SCOPED_TRACE(hog);
    paintPicture();
    platform::testing::clearMessageBoxes();
    runLua("set_rgb(1, 1, 1, 0, 0) flush() set_rgb(2, 2, 1, 0, 0)\n" + hog);
    EXPECT_EQ(onlyBox(), "not enough memory");
    EXPECT_LE(rvl::testing::lastLuaPeakMemory(), kCap);
    EXPECT_EQ(layerBytes(1, 1), (std::array<uint8_t, 4>{255, 0, 0, pictureAt(1, 1)[3]}));
    EXPECT_EQ(layerBytes(2, 2), pictureAt(2, 2));
  }
  // A script that catches the error is still held to the cap.
  platform::testing::clearMessageBoxes();
  EXPECT_EQ(runLua("local ok, e = pcall(function() local t = {} for i = 1, 1e9 do t[i] = {i} end end)\n"
                   "collectgarbage() report(ok, e)"),
            std::vector<std::string>{"false not enough memory"});
  EXPECT_LE(rvl::testing::lastLuaPeakMemory(), kCap);

  // Caps from almost nothing up: the state, the libraries or the script run out at some
  // point, which is always a box and never a crash; enough memory runs the script.
  for (size_t cap = 64; cap <= (size_t(256) << 10); cap *= 2) {
    SCOPED_TRACE(cap);
    rvl::testing::setLuaMemoryCap(cap);
    platform::testing::clearMessageBoxes();
    const auto out = runLua("report('ran')");
    if (out.empty())
      EXPECT_EQ(onlyBox(), "not enough memory");
    else
      EXPECT_TRUE(platform::testing::messageBoxes().empty());
    EXPECT_LE(rvl::testing::lastLuaPeakMemory(), cap);
  }
  rvl::testing::setLuaMemoryCap(0);
  EXPECT_EQ(runLua("local t = {} for i = 1, 1e5 do t[i] = {i} end report(#t)"), std::vector<std::string>{"100000"});
  EXPECT_GT(rvl::testing::lastLuaPeakMemory(), kCap);
}

// Escape stops a script that does not stop itself: one that never looks, one that looks
// and goes on, one that catches the error. One that stops when asked ends normally.
TEST_F(LuaSandbox, EscapeStopsAScriptThatNeverEnds) {
  const std::vector<std::string> endless = {
      "while true do end",
      "while true do is_escape() end",
      "while true do pcall(function() while true do end end) end",
      "local co = coroutine.wrap(function() while true do end end) co()",
      "local co = coroutine.create(function() while true do end end) while true do coroutine.resume(co) end",
      "while true do xpcall(function() while true do end end, function(e) return e end) end",
      "while true do load(function() while true do end end) end",
  };
  for (const std::string& script : endless) {
    SCOPED_TRACE(script);
    paintPicture();
    platform::testing::clearMessageBoxes();
    platform::testing::pressKey(platform::kKeyEscape);
    runLua("set_rgb(0, 0, 1, 1, 1) flush() set_rgb(1, 1, 1, 1, 1)\n" + script);
    EXPECT_TRUE(contains(onlyBox(), "interrupted: the Escape key was pressed"));
    EXPECT_EQ(layerBytes(0, 0), (std::array<uint8_t, 4>{255, 255, 255, pictureAt(0, 0)[3]}));  // flushed
    EXPECT_EQ(layerBytes(1, 1), pictureAt(1, 1));
  }
  // A script that polls is_escape() and stops: no box, its result stored.
  paintPicture();
  platform::testing::clearMessageBoxes();
  platform::testing::pressKey(platform::kKeyEscape);
  EXPECT_EQ(runLua("local n = 0 while is_escape() == 0 do n = n + 1 end set_rgb(0, 0, 1, 1, 1) report(is_escape())"),
            std::vector<std::string>{"0"});
  EXPECT_TRUE(platform::testing::messageBoxes().empty());
  EXPECT_EQ(layerBytes(0, 0), (std::array<uint8_t, 4>{255, 255, 255, pictureAt(0, 0)[3]}));
  // The Escape poll sees a press first: is_escape() still reports it, once.
  platform::testing::pressKey(platform::kKeyEscape);
  const std::string polls = std::to_string(3 * kEscapePollInstructions);
  EXPECT_EQ(runLua("for i = 1, " + polls + " do end report(is_escape(), is_escape())"),
            std::vector<std::string>{"1 0"});
  EXPECT_TRUE(platform::testing::messageBoxes().empty());
  // Without a press a long script runs to its end.
  EXPECT_EQ(runLua("local n = 0 for i = 1, 3e6 do n = n + 1 end report(n)"), std::vector<std::string>{"3000000"});
  EXPECT_TRUE(platform::testing::messageBoxes().empty());
}

// The pattern matcher recurses once per pattern item on the C stack: long patterns with
// magic characters are refused; plain searches and literal patterns of any length pass.
TEST_F(LuaSandbox, LongPatternsAreRefused) {
  const std::string limit = std::to_string(kMaxPatternBytes);
  const std::vector<std::string> refused = {
      "string.find(string.rep('a', 10), string.rep('a?', 1e5))",
      "string.match('x', string.rep('(', " + limit + ") .. 'x')",
      "for w in string.gmatch('x', string.rep('.', " + limit + " + 1)) do end",
      "('x'):gsub(string.rep('%a*', 1e4), '')",
  };
  for (const std::string& script : refused) {
    SCOPED_TRACE(script);
    platform::testing::clearMessageBoxes();
    runLua(script);
    EXPECT_TRUE(contains(onlyBox(), "pattern too long (more than " + limit + " bytes)"));
  }
  platform::testing::clearMessageBoxes();
  EXPECT_EQ(runLua("local s = string.rep('ab', 5000)\n"
                   "report(string.find(s, string.rep('ab', 4000), 1, true))\n"
                   "report(string.find(s, string.rep('ab', 4000)))\n"
                   "report(#string.match(string.rep('a', " + limit + "), string.rep('a?', " + limit + " / 2)))\n"
                   "report(select(2, string.gsub('a.b.c', '%.', '-')))"),
            (std::vector<std::string>{"1 8000", "1 8000", std::to_string(kMaxPatternBytes / 2), "2"}));
  EXPECT_TRUE(platform::testing::messageBoxes().empty());
}

// Whatever ends a run (the end of the script, a load error, a run error, the memory cap,
// Escape), no file stays open.
TEST_F(LuaSandbox, NoFileStaysOpen) {
  const std::string dir = scratch_.dir() + "/";
  RVL_SetStartDir(dir.c_str());
  ASSERT_EQ(mkdir((dir + "scripts").c_str(), 0700), 0);
  const int before = openFiles();
  rvl::testing::setLuaMemoryCap(size_t(1) << 20);
  const std::vector<std::string> endings = {
      "paint_open(1)",
      "paint_open(1) x = = 1",
      "paint_open(1) error('x')",
      "paint_open(1) local t = {} for i = 1, 1e9 do t[i] = {} end",
      "paint_open(1) paint_close()",
  };
  for (const std::string& script : endings) {
    SCOPED_TRACE(script);
    runLua(script);
    EXPECT_EQ(openFiles(), before);
    EXPECT_EQ(rvl::script.paintFile, nullptr);
  }
  platform::testing::pressKey(platform::kKeyEscape);
  runLua("paint_open(1) while true do end");
  EXPECT_EQ(openFiles(), before);
  runFile(writeScript("binary.lua", "\x1b"));
  runFile(scratch_.path("missing.lua"));
  EXPECT_EQ(openFiles(), before);
}

}  // namespace
}  // namespace rvl::test
