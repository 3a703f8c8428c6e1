#pragma once
// A ConsoleDevice for tests: keys come from a script, bells and waits are
// recorded. Running out of script while the code under test waits for a key
// fails the test at once rather than hanging it.

#include <gtest/gtest.h>

#include <deque>
#include <initializer_list>
#include <optional>
#include <stdexcept>
#include <string_view>
#include <vector>

#include "screen/console_device.h"
#include "screen/key.h"

namespace setupcnv::testing {

struct ScriptExhausted : std::logic_error {
  ScriptExhausted() : std::logic_error("the code under test waited for a key the script lacks") {}
};

class ScriptedDevice : public ConsoleDevice {
 public:
  ScriptedDevice() = default;
  ScriptedDevice(std::initializer_list<Key> keys) : keys_(keys) {}

  void Push(Key key) { keys_.push_back(key); }
  // Each byte of `text` as a character key.
  void PushText(std::string_view text) {
    for (char c : text) keys_.push_back(Key::Char(static_cast<std::uint8_t>(c)));
  }

  void Bell() override { ++bells; }
  void ScreenChanged(const Console&) override { ++screen_changes; }
  void Flush(const Console&) override { ++flushes; }
  void KeepAnswering(const Console&) override {}

  Key WaitKey(const Console&, CursorShape shape) override {
    wait_shapes.push_back(shape);
    return Next();
  }

  std::optional<Key> TakeKey(const Console&) override {
    if (keys_.empty()) return std::nullopt;
    Key key = keys_.front();
    keys_.pop_front();
    return key;
  }

  void AwaitKey(const Console&) override {
    ++awaits;
    if (keys_.empty()) Fail();
  }

  void DiscardKeys() override {
    ++discards;
    keys_.clear();
  }

  void Release(ReleaseMode mode) override { releases.push_back(mode); }
  bool has_display() const override { return display; }

  // Keys still queued.
  std::size_t pending() const { return keys_.size(); }

  int bells = 0;
  int screen_changes = 0;
  int flushes = 0;
  int awaits = 0;
  int discards = 0;
  std::vector<CursorShape> wait_shapes;  // one per WaitKey, in order
  std::vector<ReleaseMode> releases;
  bool display = true;

 private:
  Key Next() {
    if (keys_.empty()) Fail();
    Key key = keys_.front();
    keys_.pop_front();
    return key;
  }

  // ADD_FAILURE as well as the throw, so a catch-all in the code under test
  // cannot hide the fault.
  [[noreturn]] static void Fail() {
    ADD_FAILURE() << "scripted keys exhausted";
    throw ScriptExhausted();
  }

  std::deque<Key> keys_;
};

}  // namespace setupcnv::testing
