// The batch conversion as the window runs it: the preview, the settings window, the run.
#include "batch/WinFiles.h"

#include "batch/FilesList.h"
#include "engine/BetterConverter.h"
#include "helpers/WenlosHandyStuff.h"
#include "helpers/XButton.h"
#include "platform/Reporter.h"
#include "quibbet/Quibbet.h"
#include "settings/WinSettings.h"

#include <exception>

void WinFiles::pbConvertAll_Action() { Convert(); }

void WinFiles::Convert() {
  try {
    if (!pbConvertAll->isEnabled()) {
      CurrentReporter().Beep();
      return;
    }
    bool truncated = false;
    String name;
    const String preview = files_.PreviewFileData(ListIndex(), truncated, name);
    if (preview.IsEmpty()) {
      // Files that could not be read are told in the Feedback window as a run tells them; the box, which ends
      // the bracket when nothing was logged, is for a list whose files were all read and are empty.
      if (RunBusy([&] {
            StartProgress(static_cast<int32_t>(files_.Count()));
            files_.LogUnreadable([this] { NextProgress(); });
          }))
        EndProgress(String("Cannot do this operation, because none of the files have any data in them!"));
      return;
    }
    std::shared_ptr<BetterConverter> converter = WinSettings::Shared()->GetConverter(nullptr, preview, truncated, name);
    if (!converter) return;
    if (RunBusy([&] {
          StartProgress(static_cast<int32_t>(files_.Count()));
          files_.ConvertAll(*converter, [this] { NextProgress(); });
        }))
      EndProgress(String("Converted all the files OK!"));
  } catch (const std::exception& e) {
    // The run ends where it failed; its progress strip stays and no summary follows.
    WenlosHandyStuff::BeepBox(Quibbet(std::string("An internal error occurred! ") + e.what()));
  }
}
