// Batch conversion: the preview choice, reading, converting and placing the output beside the originals.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "batch/core/BatchFiles.h"
#include "engine/BetterConverter.h"
#include "engine/BetterEncoding.h"
#include "engine/UTFGuesser.h"
#include "helpers/TallowbyStuff.h"
#include "helpers/WenlosHandyStuff.h"
#include "quibbet/Quibbet.h"

namespace {

String Utf8(std::string s) { return String(std::move(s), Encodings::UTF8()); }

std::string Eol() { return std::string(EndOfLine); }

// The preview cut back before its last blank or line break, for text in UTF-16 or UTF-32: the search
// goes unit by unit, so the cut never falls inside a unit (nor between the halves of a pair).
std::string CutUnits(std::string_view bytes, int unit, bool bigEndian) {
  const size_t units = bytes.size() / static_cast<size_t>(unit);
  auto value = [&](size_t k) {
    uint32_t v = 0;
    for (int b = 0; b < unit; ++b) {
      const uint8_t byte = static_cast<uint8_t>(bytes[k * unit + (bigEndian ? b : unit - 1 - b)]);
      v = (v << 8) | byte;
    }
    return v;
  };
  for (size_t k = units; k-- > 0;) {
    const uint32_t v = value(k);
    if (v == 0x20 || v == 0x0D || v == 0x0A) return std::string(bytes.substr(0, k * unit));
  }
  size_t keep = units;
  if (unit == 2 && keep > 0 && value(keep - 1) >= 0xD800 && value(keep - 1) <= 0xDBFF) --keep;
  return std::string(bytes.substr(0, keep * unit));
}

void LogCantConvert(const FolderItem& f, const String& why) {
  TallowbyStuff::LogErrWin(Utf8("Can't convert file: " + WenlosHandyStuff::UnixPath(f, 0) + Eol() + why.ToUTF8()));
}

}  // namespace

// ---- Preview ----

std::optional<BatchFiles::ListedFile> BatchFiles::PreviewRead(int64_t selected, int64_t count, int64_t& row) const {
  // A file holds data when something of it can be read, from the folder and file that were listed.
  auto holdsData = [&](int64_t i) {
    std::optional<ListedFile> file = ReadListed(i, count, false);
    if (!file || file->r.Data.IsEmpty()) return std::optional<ListedFile>();
    row = i;
    return file;
  };
  if (selected >= 0 && selected < Count()) {
    if (std::optional<ListedFile> file = holdsData(selected)) return file;
  }
  for (int64_t i = 0; i < Count(); ++i) {
    if (std::optional<ListedFile> file = holdsData(i)) return file;
  }
  return std::nullopt;
}

std::optional<FolderItem> BatchFiles::PreviewFile(int64_t selected) const {
  int64_t row = -1;
  if (!PreviewRead(selected, 1, row)) return std::nullopt;
  return File(row);
}

String BatchFiles::PreviewFileData(int64_t selected, bool& truncated, String& name) const {
  truncated = false;
  name = Utf8("");
  int64_t row = -1;
  std::optional<ListedFile> file = PreviewRead(selected, kPreviewBytes, row);
  if (!file) return Utf8("");
  String text = std::move(file->r.Data);
  truncated = file->st.st_size > kPreviewBytes;
  if (truncated) {
    UTFGuesser guesser(Quibbet(text.View(), 0), false, false);
    guesser.Guess();
    const int utf = guesser.e.UTF();
    if (utf == 16 || utf == 32) {
      text = Utf8(CutUnits(text.View(), utf / 8, guesser.e.BigEndian()));
    } else {
      text = RemoveLastLine(text);
    }
  }
  name = File(row).Name();
  return text;
}

void BatchFiles::LogUnreadable(const std::function<void()>& next) const {
  for (int64_t i = 0; i < Count(); ++i) {
    ReadListed(i, 1, true);
    if (next) next();
  }
}

String BatchFiles::RemoveLastLine(const String& text) {
  const int64_t p = TallowbyStuff::LastLineOrWord(Quibbet(text.View()));
  if (p > 0) return String(text.Bytes().substr(0, static_cast<size_t>(p - 1)), text.Encoding());
  return text;
}

// ---- Conversion ----

String BatchFiles::MakeDirName(const BetterEncoding& enc) const {
  if (MoveOriginals) return Utf8(kOriginalsFolder);
  std::string shortName = enc.ShortName().ToUTF8();
  std::erase(shortName, ' ');
  return Utf8("Tallowby_" + shortName);
}

std::optional<BatchFiles::ListedFile> BatchFiles::ReadListed(int64_t index, int64_t count, bool log,
                                                            bool forNewFile) const {
  if (index < 0 || index >= Count()) return std::nullopt;
  // Unlogged, a file that is gone is only passed over: the run that follows names it once.
  std::optional<FolderItem> f = log ? TryGetFile(index) : std::optional<FolderItem>(File(index));
  if (!f) return std::nullopt;
  const ListedId& id = ids_[static_cast<size_t>(index)];
  std::string why;
  std::optional<OpenFolder> folder = OpenFolder::OpenListed(f->Parent()->Path(), id.folder, &why);
  struct stat st{};
  AccessAcl acl;
  std::optional<std::string> bytes;
  // The ACL comes with the bytes, from the very file read.
  if (folder) bytes = folder->Read(f->NameBytes(), count, &st, &why, id.file, forNewFile ? &acl : nullptr);
  if (!bytes) {
    // Unreadable is not empty: such a file is never worked on as if it held nothing.
    if (log) TallowbyStuff::LogErrWin(Utf8("Can't read file: " + WenlosHandyStuff::UnixPath(*f, 0) + Eol() + why));
    return std::nullopt;
  }
  BetterConvResult r;
  r.SourceData = f;
  r.Data = Utf8(std::move(*bytes));
  return ListedFile{std::move(r), std::move(*folder), st, std::move(acl)};
}

std::optional<BetterConvResult> BatchFiles::MakeResultData(int64_t index) const {
  std::optional<ListedFile> file = ReadListed(index, -1, true);
  if (!file) return std::nullopt;
  return std::move(file->r);
}

BatchPlace::Outcome BatchFiles::SaveToNewPlace(const ListedFile& file, const String& data, const String& dirName,
                                               bool moveOriginals, FileId* written) const {
  const FolderItem& f = *file.r.File();
  const BatchPlace::Original original{file.folder, f.NameBytes(), f.Path(), file.st, file.acl};
  return BatchPlace::Place(original, data, dirName, moveOriginals, written);
}

void BatchFiles::ConvertAll(const BetterConverter& converter, const std::function<void()>& next) {
  const String dirName = MakeDirName(*converter.pTo);
  // One row: false when the run must end (an original that could not be moved).
  auto convertRow = [&](int64_t i) {
    std::optional<ListedFile> file = ReadListed(i, -1, true, true);
    if (!file || file->r.Data.IsEmpty()) return true;
    BetterConvResult& r = file->r;
    converter.Convert(r);
    if (r.HasError()) {
      LogCantConvert(*r.File(), r.ErrMsg);
      return true;
    }
    FileId written;
    BatchPlace::Outcome placed = SaveToNewPlace(*file, r.Data, dirName, MoveOriginals, &written);
    if (placed == BatchPlace::Outcome::Aborted) return false;
    // The original's name now holds the new file; a later run converts that one.
    if (written.Known()) ids_[static_cast<size_t>(i)].file = written;
    if (placed == BatchPlace::Outcome::Written && r.Replacements > 0) {
      TallowbyStuff::LogErrWin(Utf8("Converted with replacements: " + WenlosHandyStuff::UnixPath(*r.File(), 0) +
                                    Eol() + std::to_string(r.Replacements) +
                                    " characters could not be converted and were replaced."));
    }
    return true;
  };
  const int64_t count = Count();
  for (int64_t i = 0; i < count; ++i) {
    bool aborted = false;
    // A file too large for memory, to read, convert or write, is that file's failure; the run goes on.
    if (BetterConverter::RanOutOfMemory([&] { aborted = !convertRow(i); }))
      LogCantConvert(File(i), String::FromUTF8(BetterConverter::kNoMemory));
    if (aborted) return;
    if (next) next();
  }
}
