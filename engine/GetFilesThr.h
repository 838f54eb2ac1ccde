#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "engine/RunContext.h"
#include "engine/UpdateWindow.h"
#include "platform/handover.h"
#include "platform/system.h"
#include "util/Object.h"
#include "util/StringList.h"

// The update worker: one update run of the installation in the base folder, in the order of its
// steps (ListFetch, Hosts, SelfUpdate, Verification, Install). It changes the window only through
// the hand-over procedures below, which run on the window thread while the worker waits; the steps
// report through it (IRunReport), each report one hand-over.
class GFilesThread : public TObject, public IRunReport {
 public:
  // The window, the hand-over and the system must outlive the run.
  GFilesThread(IUpdateWindow& window, platform::HandOver& handOver, platform::ISystem& system,
               TRunSettings settings);

  // Runs Execute on a thread of its own, which frees the worker when the run ends. The window
  // and the hand-over must outlive the run (they live as long as the program).
  static void Start(std::unique_ptr<GFilesThread> worker);
  // One update run of the installation in the current folder.
  void Execute();

  void Status(const std::string& text) override;
  void GaugeMax(int32_t gauge, int32_t value) override;
  void FileProgress(int32_t value) override;
  void TotalProgress(int32_t value) override;

 private:
  void ReadList(TRunContext& run);

  void Synchronize(void (GFilesThread::*procedure)());
  void ShowStatus();
  void SetGaugeMax();
  void ShowFileProgress();
  void ShowTotalProgress();
  void StoreRevision();
  void HideButtons();
  void ShowButtons();

  int32_t GaugeValue = 0;
  std::string StatusText;
  TStringList Pending;
  int32_t KnownRevision;
  int32_t GaugeSel = 0;
  const TRunSettings Settings;
  IUpdateWindow& Window;
  platform::HandOver& Hand;
  platform::ISystem& System;
};
