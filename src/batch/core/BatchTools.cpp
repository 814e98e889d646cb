// The file tools of the batch window: repair of broken UTF-8, verification and detection of Unicode
// files, and removal of the folders of old originals.
#include <sys/stat.h>

#include <unordered_set>

#include "batch/core/BatchFiles.h"
#include "engine/BetterConverter.h"
#include "engine/BetterEncodingStuff.h"
#include "engine/UTFGuesser.h"
#include "helpers/TallowbyStuff.h"
#include "helpers/WenlosHandyStuff.h"
#include "quibbet/Quibbet.h"

namespace {

String Utf8(std::string s) { return String(std::move(s), Encodings::UTF8()); }

void Next(const std::function<void()>& next) {
  if (next) next();
}

constexpr const char* kNoMemoryToCheck = "There is not enough memory to check it.";

// Works on one row; a file too large for memory, to read or to work on, is that file's failure, logged
// after `failed` and its path, and the tool goes on with the next.
void Row(const FolderItem& f, const char* failed, const std::function<void()>& work) {
  if (BetterConverter::RanOutOfMemory(work)) {
    TallowbyStuff::LogErrWin(
        Utf8(failed + WenlosHandyStuff::UnixPath(f, 0) + std::string(EndOfLine) + kNoMemoryToCheck));
  }
}

}  // namespace

String BatchFiles::Repair(const std::function<void()>& next) const {
  int64_t repaired = 0;
  for (int64_t i = Count() - 1; i >= 0; --i) {
    Row(File(i), "Can't repair file: ", [&] {
      std::optional<ListedFile> file = ReadListed(i, -1, true, true);
      if (!file) return;
      Quibbet q(file->r.Data.View());
      if (q.Verify() > 0) {
        const String repairedText = Utf8(q.Cleanse(Quibbet::kCleanseQuestion).ToString());
        // Always beside the original: the repair never moves or changes it.
        if (SaveToNewPlace(*file, repairedText, Utf8(kFixedFolder), false) == BatchPlace::Outcome::Written) {
          ++repaired;
        }
      }
    });
    Next(next);
  }
  if (repaired == 0) return Utf8("No bad UTF-8 found.");
  return Utf8("Bad UTF-8 characters have been replaced with multiple '?' characters." + std::string(EndOfLine) +
              std::string(EndOfLine) +
              "The new files are placed next to the original, so this is a safe, non-destructive operation.");
}

String BatchFiles::UniVerify(bool xml, const std::function<void()>& next) const {
  const int64_t count = Count();
  for (int64_t i = 0; i < count; ++i) {
    Row(File(i), "Can't check file: ", [&] {
      if (std::optional<BetterConvResult> r = MakeResultData(i)) {
        UTFGuesser guesser(Quibbet(r->Data.TakeBytes()), xml, true);
        guesser.Verify(FileName(*r));
      }
    });
    Next(next);
  }
  return Utf8("All files are encoded in Unicode, OK!");
}

String BatchFiles::GuessUnicode(bool xml, const std::function<void()>& next) const {
  const int64_t count = Count();
  for (int64_t i = 0; i < count; ++i) {
    Row(File(i), "Can't check file: ", [&] {
      std::optional<BetterConvResult> r = MakeResultData(i);
      if (!r) return;
      const std::string name = FileName(*r).ToUTF8();
      UTFGuesser guesser(Quibbet(r->Data.TakeBytes()), xml, true);
      const String s = guesser.Guess();
      if (!s.IsEmpty()) {
        TallowbyStuff::LogErrWin(Utf8(name + ": " + s.ToUTF8()));
      } else if (guesser.e.UTF() < 1) {
        TallowbyStuff::LogErrWin(Utf8(name + ": No BOM found, and it isn't UTF-8."));
      } else {
        TallowbyStuff::LogErrWin(Utf8(name + ": " + BetterEncodingStuff::EncodingName(guesser.e).ToUTF8()));
      }
    });
    Next(next);
  }
  return Utf8("");
}

String BatchFiles::RemoveOriginals(const std::function<void()>& next) const {
  std::unordered_set<std::string> seen;
  bool removed = false;
  const int64_t count = Count();
  for (int64_t i = 0; i < count; ++i) {
    if (std::optional<FolderItem> f = TryGetFile(i)) {
      const std::string p = WenlosHandyStuff::UnixPath(*f, 1);
      if (seen.insert(p).second) {
        const std::string path = p + "/" + kOriginalsFolder;
        // Only in the folder that was listed, and only a real folder of that name goes; a link of that
        // name, or a file, stays untouched.
        std::string why;
        std::optional<OpenFolder> folder =
            OpenFolder::OpenListed(f->Parent()->Path(), ids_[static_cast<size_t>(i)].folder, &why);
        std::optional<struct stat> st = folder ? folder->Entry(kOriginalsFolder) : std::nullopt;
        if (!folder) {
          TallowbyStuff::LogErrWin(Utf8("Can't delete: " + path + std::string(EndOfLine) + why));
        } else if (st && S_ISDIR(st->st_mode)) {
          removed = true;
          if (!WenlosHandyStuff::UltraDelete(*folder, kOriginalsFolder, &why)) {
            TallowbyStuff::LogErrWin(Utf8("Can't delete everything in: " + path + std::string(EndOfLine) + why));
          }
        }
      }
    }
    Next(next);
  }
  return Utf8(removed ? "Removed the old originals." : "There were no old originals to remove!");
}
