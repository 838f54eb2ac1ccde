#pragma once

#include <string>
#include <vector>

#include "engine/UpdateWindow.h"
#include "util/GaugeValues.h"

// The tests' window: records every change that a run hands over, as one line each, and keeps
// the gauges' values by the same rules as the real gauges (a negative maximum raises).
class RecordingWindow : public IUpdateWindow {
 public:
  void SetStatus(const std::string& text) override { Events.push_back("status " + text); }
  void SetFileGaugeMax(int32_t value) override {
    FileGauge.SetMaxValue(value);
    Events.push_back("max0 " + std::to_string(value));
  }
  void SetTotalGaugeMax(int32_t value) override {
    TotalGauge.SetMaxValue(value);
    Events.push_back("max1 " + std::to_string(value));
  }
  void SetFileProgress(int32_t value) override {
    FileGauge.SetProgress(value);
    Events.push_back("file " + std::to_string(value));
  }
  void SetTotalProgress(int32_t value) override {
    TotalGauge.SetProgress(value);
    Events.push_back("total " + std::to_string(value));
  }
  void UpdateRevision(int32_t revision) override {
    Events.push_back("revision " + std::to_string(revision));
  }
  void HideButtons() override { Events.push_back("hide"); }
  void ShowButtons() override { Events.push_back("show"); }

  // The events since the last call.
  std::vector<std::string> Take() { return std::exchange(Events, {}); }

  std::vector<std::string> Events;
  TGaugeValues FileGauge;
  TGaugeValues TotalGauge;
};
