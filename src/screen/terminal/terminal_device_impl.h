#pragma once
// The terminal device's insides, shared by the files that make it up:
// terminal_device.cpp (taking the terminal over, drawing, signals, the
// give-back) and terminal_device_keys.cpp (waiting for keys). Nothing outside
// them includes this; the rest of the program knows the device only as a
// ConsoleDevice.

#include <functional>
#include <memory>
#include <optional>

#include "screen/console.h"
#include "screen/terminal/key_reader.h"
#include "screen/terminal/refresh_pacer.h"
#include "screen/terminal/renderer.h"
#include "screen/terminal/terminal_capabilities.h"
#include "screen/terminal/terminal_device.h"
#include "screen/terminal/tty.h"

namespace setupcnv {

class TerminalDevice final : public ConsoleDevice {
 public:
  explicit TerminalDevice(EndForSignal end_for_signal);
  ~TerminalDevice() override;

  void Bell() override;
  void ScreenChanged(const Console& console) override;
  void Flush(const Console& console) override;
  void KeepAnswering(const Console& console) override;
  Key WaitKey(const Console& console, CursorShape shape) override;
  std::optional<Key> TakeKey(const Console& console) override;
  void AwaitKey(const Console& console) override;
  std::optional<Key> PeekKey(const Console& console) override;
  void DiscardKeys() override;
  void Release(ReleaseMode mode) override;
  bool has_display() const override { return renderer_.has_value(); }
  void SetBeforeRefresh(const std::function<void()>& hook) override { before_refresh_ = hook; }
  void SetBeforeSignalEnd(const std::function<void()>& hook) override { before_signal_end_ = hook; }

 private:
  CursorState ConsoleCursor() const;
  void Refresh();
  void MarkChanged();
  void RefreshIfDue();
  void TakeOverTerminal();
  void HandleSignals();
  void Stop();
  bool ReadKeys(bool block);
  void CatchUp();
  void GiveBack(ReleaseMode mode, bool wait);
  [[noreturn]] void EndBySignal(int signal);

  EndForSignal end_for_signal_;
  std::unique_ptr<Tty> tty_;  // the terminal: display, keys, or both
  bool display_ = false;
  bool utf8_ = false;
  int wake_fd_ = -1;
  TerminalCapabilities caps_;
  std::optional<Renderer> renderer_;
  std::optional<KeyReader> keys_;
  const Console* console_ = nullptr;
  std::optional<CursorState> waiting_cursor_;  // the cursor WaitKey shows
  bool bell_ = false;
  RefreshPacer pacer_;  // holds what the console has and the terminal does not show yet
  std::function<void()> before_refresh_;
  std::function<void()> before_signal_end_;
  bool giving_back_ = false;
  bool released_ = false;
};

}  // namespace setupcnv
