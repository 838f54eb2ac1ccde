#pragma once

#include <cstdint>
#include <string>

// What an update run changes on the window. Each call is made on the window thread, inside a
// hand-over, while the worker waits; an error it raises reaches the worker.
class IUpdateWindow {
 public:
  virtual ~IUpdateWindow() = default;

  virtual void SetStatus(const std::string& text) = 0;
  virtual void SetFileGaugeMax(int32_t value) = 0;
  virtual void SetTotalGaugeMax(int32_t value) = 0;
  virtual void SetFileProgress(int32_t value) = 0;
  virtual void SetTotalProgress(int32_t value) = 0;
  // Remembers the installed revision and stores it.
  virtual void UpdateRevision(int32_t revision) = 0;
  // The start and full-check buttons, in that order.
  virtual void HideButtons() = 0;
  // Shows them again and clears the window's run-active mark.
  virtual void ShowButtons() = 0;
};

// A window that shows nothing of a run: the base of stand-ins that watch only part of it.
class TQuietWindow : public IUpdateWindow {
 public:
  void SetStatus(const std::string&) override {}
  void SetFileGaugeMax(int32_t) override {}
  void SetTotalGaugeMax(int32_t) override {}
  void SetFileProgress(int32_t) override {}
  void SetTotalProgress(int32_t) override {}
  void UpdateRevision(int32_t) override {}
  void HideButtons() override {}
  void ShowButtons() override {}
};
