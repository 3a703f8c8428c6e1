#pragma once
// What the console needs from the outside world: a display that shows its
// cells, a bell, and a keyboard queue. The terminal backend implements it; tests
// use a scripted one.

#include <functional>
#include <optional>

#include "screen/key.h"

namespace setupcnv {

class Console;

enum class CursorShape { kUnderline, kHalfBlock };

// Thrown by TakeKey and AwaitKey once redirected keys have run out, where the
// caller would wait for a key that can never come. Not a run-time error: the
// run's top level ends the process.
struct KeysExhausted {};

class ConsoleDevice {
 public:
  virtual ~ConsoleDevice() = default;

  virtual void Bell() = 0;

  // The console's cells or cursor changed. The device may show them now or
  // later; it must show them before it next waits for a key.
  virtual void ScreenChanged(const Console& console) = 0;

  // Shows at once every change still held back by the refresh rate: the
  // program is about to stall on something other than the keyboard.
  virtual void Flush(const Console& console) = 0;

  // The program is busy and will not wait: acts on signals that have come and
  // shows held-back changes only as the refresh rate allows. Cheap enough to
  // call thousands of times a second.
  virtual void KeepAnswering(const Console& console) = 0;

  // Shows the screen with the cursor in `shape` (shown whatever the console's
  // visibility setting) and blocks until a key arrives; returns it.
  virtual Key WaitKey(const Console& console, CursorShape shape) = 0;

  // Takes the first queued key, without waiting; throws KeysExhausted when
  // there is none and none will come.
  virtual std::optional<Key> TakeKey(const Console& console) = 0;

  // Shows the screen and blocks until a key is queued (or a while has passed);
  // consumes nothing. Lets callers of PollKey wait without spinning. Throws
  // KeysExhausted when no key will come.
  virtual void AwaitKey(const Console& console) = 0;

  // The first queued key, reading one from the keyboard if none is queued,
  // without waiting and without taking it: it stays queued, and a key typed
  // after it stays unread. None when no key is there.
  virtual std::optional<Key> PeekKey(const Console& /*console*/) { return std::nullopt; }

  // Empties the keyboard queue.
  virtual void DiscardKeys() = 0;

  // Gives the terminal back before the process ends (kExit) or becomes another
  // program (kHandOff): shows the screen as it stands (waiting for a terminal
  // that has fallen behind, unless a signal ends the process), then restores the
  // terminal's original mode and puts every signal disposition and the signal
  // mask back to what the process was started with. kHandOff leaves the
  // colours in force; kExit resets them. Idempotent; nothing is drawn
  // afterwards.
  enum class ReleaseMode { kHandOff, kExit };
  virtual void Release(ReleaseMode mode) = 0;

  // True when there is a terminal to draw on.
  virtual bool has_display() const = 0;

  // Runs before each refresh that may show the console anew, so that what
  // the screen tells is done by the time it is seen. What it raises leaves the
  // screen as it was. A device that draws nothing never runs it.
  virtual void SetBeforeRefresh(const std::function<void()>& /*hook*/) {}

  // Runs before the process dies by a signal that ends it, for work that must
  // not be lost with the process. It must not raise.
  virtual void SetBeforeSignalEnd(const std::function<void()>& /*hook*/) {}
};

}  // namespace setupcnv
