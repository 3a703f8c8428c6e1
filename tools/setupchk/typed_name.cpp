#include "typed_name.h"

#include <cstdint>
#include <deque>

#include "screen/console.h"
#include "screen/console_device.h"

namespace setupcnv {
namespace {

constexpr std::uint8_t kEnter = 13;

// A keyboard that types the argument and then Enter, as redirected keys
// would, on a screen nobody sees.
class TypingDevice final : public ConsoleDevice {
 public:
  explicit TypingDevice(std::string_view keys) {
    for (const char c : keys) keys_.push_back(Key::Char(c == '\n' ? kEnter : c));
    keys_.push_back(Key::Char(kEnter));
  }

  void Bell() override {}
  void ScreenChanged(const Console& /*console*/) override {}
  void Flush(const Console& /*console*/) override {}
  void KeepAnswering(const Console& /*console*/) override {}
  Key WaitKey(const Console& /*console*/, CursorShape /*shape*/) override {
    if (keys_.empty()) return Key::Char(kEnter);
    const Key key = keys_.front();
    keys_.pop_front();
    return key;
  }
  std::optional<Key> TakeKey(const Console& /*console*/) override { return std::nullopt; }
  void AwaitKey(const Console& /*console*/) override { throw KeysExhausted{}; }
  void DiscardKeys() override { keys_.clear(); }
  void Release(ReleaseMode /*mode*/) override {}
  bool has_display() const override { return false; }

 private:
  std::deque<Key> keys_;
};

}  // namespace

std::optional<std::string> TypedAtPrompt(std::string_view keys) {
  TypingDevice device(keys);
  Console console(device);
  try {
    return console.InputLine();
  } catch (const BreakRequest&) {
    return std::nullopt;
  }
}

}  // namespace setupcnv
