#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "engine/UpdateWindow.h"
#include "util/GaugeValues.h"

// The tests' window: records every change that a run hands over, as one line each, and keeps
// the gauges' values by the same rules as the real gauges (a negative maximum raises). A change
// made on any thread but the window's fails the test, as it would break the real window.
class RecordingWindow : public IUpdateWindow {
 public:
  explicit RecordingWindow(std::thread::id windowThread) : WindowThread(windowThread) {}

  void SetStatus(const std::string& text) override { Record("status " + text); }
  void SetFileGaugeMax(int32_t value) override { SetMax(FileGauge, "max0 ", value); }
  void SetTotalGaugeMax(int32_t value) override { SetMax(TotalGauge, "max1 ", value); }
  void SetFileProgress(int32_t value) override { SetProgress(FileGauge, "file ", value); }
  void SetTotalProgress(int32_t value) override { SetProgress(TotalGauge, "total ", value); }
  void UpdateRevision(int32_t revision) override {
    StoredRevision = revision;
    Record("revision " + std::to_string(revision));
  }
  void HideButtons() override { Record("hide"); }
  void ShowButtons() override { Record("show"); }

  // The events since the last call.
  std::vector<std::string> Take() { return std::exchange(Events, {}); }

  std::vector<std::string> Events;
  // The revision last stored.
  std::optional<int32_t> StoredRevision;
  TGaugeValues FileGauge;
  TGaugeValues TotalGauge;

 private:
  void SetMax(TGaugeValues& gauge, const std::string& event, int32_t value) {
    gauge.SetMaxValue(value);
    Record(event + std::to_string(value));
  }
  void SetProgress(TGaugeValues& gauge, const std::string& event, int32_t value) {
    gauge.SetProgress(value);
    Record(event + std::to_string(value));
  }
  void Record(const std::string& event) {
    if (std::this_thread::get_id() != WindowThread)
      ADD_FAILURE() << "\"" << event << "\" was handed to the window off the window thread";
    Events.push_back(event);
  }

  std::thread::id WindowThread;
};

// The last count events, or all of them when there are fewer (so that a comparison fails rather
// than reading outside the list).
inline std::vector<std::string> LastEvents(const std::vector<std::string>& events, size_t count) {
  return {events.end() - static_cast<std::ptrdiff_t>(std::min(count, events.size())), events.end()};
}

// The first count events, or all of them when there are fewer.
inline std::vector<std::string> FirstEvents(const std::vector<std::string>& events, size_t count) {
  return {events.begin(),
          events.begin() + static_cast<std::ptrdiff_t>(std::min(count, events.size()))};
}
