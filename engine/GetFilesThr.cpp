#include "engine/GetFilesThr.h"

#include <thread>
#include <utility>

#include "engine/Hosts.h"
#include "engine/Install.h"
#include "engine/ListFetch.h"
#include "engine/ListNames.h"
#include "engine/LstFile.h"
#include "engine/SelfUpdate.h"
#include "engine/Verification.h"
#include "util/Exceptions.h"
#include "util/Misc.h"

GFilesThread::GFilesThread(IUpdateWindow& window, platform::HandOver& handOver,
                           platform::ISystem& system, TRunSettings settings)
    : KnownRevision(settings.KnownRevision),
      Settings(std::move(settings)),
      Window(window),
      Hand(handOver),
      System(system) {}

void GFilesThread::Synchronize(void (GFilesThread::*procedure)()) {
  Hand.Run([this, procedure] { (this->*procedure)(); });
}

void GFilesThread::ShowStatus() { Window.SetStatus(StatusText); }

void GFilesThread::SetGaugeMax() {
  if (GaugeSel == 0) Window.SetFileGaugeMax(GaugeValue);
  if (GaugeSel == 1) Window.SetTotalGaugeMax(GaugeValue);
}

void GFilesThread::ShowFileProgress() { Window.SetFileProgress(GaugeValue); }

void GFilesThread::ShowTotalProgress() { Window.SetTotalProgress(GaugeValue); }

void GFilesThread::StoreRevision() { Window.UpdateRevision(KnownRevision); }

void GFilesThread::HideButtons() { Window.HideButtons(); }

void GFilesThread::ShowButtons() { Window.ShowButtons(); }

void GFilesThread::Status(const std::string& text) {
  StatusText = text;
  Synchronize(&GFilesThread::ShowStatus);
}

void GFilesThread::GaugeMax(int32_t gauge, int32_t value) {
  GaugeSel = gauge;
  GaugeValue = value;
  Synchronize(&GFilesThread::SetGaugeMax);
}

void GFilesThread::FileProgress(int32_t value) {
  GaugeValue = value;
  Synchronize(&GFilesThread::ShowFileProgress);
}

void GFilesThread::TotalProgress(int32_t value) {
  GaugeValue = value;
  Synchronize(&GFilesThread::ShowTotalProgress);
}

void GFilesThread::Start(std::unique_ptr<GFilesThread> worker) {
  std::thread([run = std::move(worker)] {
    try {
      run->Execute();
    } catch (...) {
      // Only the final hand-overs can fail here, when the window is gone: the run is over.
    }
  }).detach();
}

void GFilesThread::Execute() {
  TRunContext run(Settings, System, *this, System.CurrentFolder() + "\\");
  const std::string list = run.BaseDir + kListName;
  try {
    Synchronize(&GFilesThread::HideButtons);
    Status("Downloading updates list");
    if (TakeList(run, list)) {
      ReadList(run);
    } else {
      StatusText = "Update Failed";
      if (System.FileExists(list)) System.RemoveFile(list);
    }
  } catch (const std::exception&) {
    Pending = TStringList();
    StatusText = "Update Failed";
    // The list of a run that failed part-way is of no use to the next run, which fetches its own.
    if (System.FileExists(list)) System.RemoveFile(list);
  }
  Synchronize(&GFilesThread::ShowStatus);
  Synchronize(&GFilesThread::ShowButtons);
}

// The run's steps from reading the list to storing its revision.
void GFilesThread::ReadList(TRunContext& run) {
  const std::string path = run.BaseDir + kListName;
  Pending = TStringList();
  int32_t revision;
  {
    TListFile list(System, path);
    revision = StrToInt(list.ReadValue("settings", "Rev"));
    if (StrToInt(list.ReadValue("settings", "ModHosts")) == 1)
      ApplyHosts(run, list.ReadSection("hosts"));
    run.SelfEntry = list.ReadSection("self")[0];
    if (run.SelfEntry != "FAIL") CheckSelfUpdate(run, run.SelfEntry);
    CheckFiles(run, list.ReadSection("files_critical"), Pending);
    if (Settings.FullCheck || KnownRevision < revision) {
      if (Settings.BackupFlag == 1) {
        // Made anew: a folder that could not be removed ends the run, so that old backups never
        // pass for this run's.
        const std::string backup = run.BaseDir + "backup";
        DeleteFolder(System, backup);
        if (System.FolderExists(backup) || !System.CreateFolders(backup))
          throw EInOutError("Cannot create the folder \"" + backup + "\" anew");
      }
      CheckFiles(run, list.ReadSection("files_normal"), Pending);
    }
    // Only an installed file that differs can be patched: most runs never read the section.
    if (!run.InstalledDigests.empty()) run.Deltas = TDeltaList(list.ReadSection("deltas"));
    StatusText = InstallFiles(run, Pending);
  }
  Pending = TStringList();
  System.RemoveFile(path);
  // Only a release that is wholly installed is recorded: after a failed install the next run
  // checks the files of that release again and repairs them.
  if (KnownRevision < revision && StatusText != "Update Failed") {
    KnownRevision = revision;
    Synchronize(&GFilesThread::StoreRevision);
  }
}
