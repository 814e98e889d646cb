// The work of the batch window without the window: the list of files with the walk that fills it, the
// preview choice, the batch conversion with its output placement, and the file tools. Problems go to
// the feedback window through the reporting interface; progress goes to the callbacks below. The
// window only wires its controls to this and brackets each run.
//
// Files are kept by their canonical path: walks never follow a symbolic link and list only regular
// files and folders; an item handed in from outside that is a link stands for its target. Each file is
// kept with the identity of itself and of its folder as listed: a run reads and writes only in that
// folder, opened once, and reads only that file, so a folder or file replaced since (by a link, say)
// is a logged failure, never followed.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "batch/core/BatchPlace.h"
#include "engine/BetterConvResult.h"
#include "platform/FolderItem.h"
#include "platform/OpenFolder.h"
#include "platform/String.h"

class BetterConverter;
class BetterEncoding;

class BatchFiles {
 public:
  // Deepest level at which items are still collected; items handed in are at level 0.
  static constexpr int32_t kMaxDepth = 15;
  // Bytes read for the preview.
  static constexpr int64_t kPreviewBytes = 10000;
  // The default file-types list, used when the field is empty.
  static constexpr const char* kDefaultTypes = "txt, html, htm, css, cog, js, cpp, c, h, xml, dtd, php, rb, py";
  static constexpr const char* kOriginalsFolder = "Tallowby_Originals";
  static constexpr const char* kFixedFolder = "Tallowby_FixedUTF8";

  // --- The list ---

  int64_t Count() const { return static_cast<int64_t>(Files.size()); }
  const FolderItem& File(int64_t index) const { return Files[static_cast<size_t>(index)]; }
  // The file is listed (by canonical path).
  bool Listed(const FolderItem& f) const { return Dict.count(f.Path()) != 0; }
  // Removes the rows with these indices (any order, duplicates ignored) in one pass.
  void RemoveRows(std::vector<int64_t> indices);
  void Clear();

  // --- Collecting ---

  // File types from the field's text: the entries between commas, trimmed; "*" sets AnyFileType and
  // is dropped; empty entries stay (they accept names without a dot).
  void CollectTypes(const String& text);
  std::vector<String> Types;
  bool AnyFileType = false;

  // Walks the item at the depth: folders are entered at depth 0, and below only with sub; files
  // that pass BadFile and are not listed yet are appended. At depth 0 a rejected item beeps and an
  // item that is a link stands for its target.
  void GotNewFile(const std::optional<FolderItem>& f, int32_t depth, bool isExplicit, bool sub);
  // True when the item must not be listed; logs an item that does not exist.
  bool BadFile(const std::optional<FolderItem>& f, bool isExplicit) const;

  // Runs after every ninth file collected (so the window can redraw its progress bar).
  std::function<void()> OnNinthFile;

  // The folder of the file as shown in the list: its POSIX path without a trailing "/", or "..." and
  // its last 104 characters when it is longer than 104 bytes.
  static String TrimRightParentName(const FolderItem& f);
  // TrimRightParentName of the result's file, "/" and the file's name.
  static String FileName(const BetterConvResult& r);
  // The entry at index when it still exists; otherwise logs that it is gone and gives nullopt.
  std::optional<FolderItem> TryGetFile(int64_t index) const;

  // --- Conversion ---

  // The file that gives the preview: the selected row's (selected < 0 for none) when it holds data,
  // else the first row's that does; nullopt when none does.
  std::optional<FolderItem> PreviewFile(int64_t selected) const;
  // Up to kPreviewBytes of PreviewFile, cut back before its last blank or line break when the file is
  // longer (never inside a UTF-16 or UTF-32 unit); empty when no file holds data.
  String PreviewFileData(int64_t selected, bool& truncated, String& name) const;
  // For a list without a preview: logs each file gone or unreadable as a run does (next after each row).
  void LogUnreadable(const std::function<void()>& next) const;
  // The text up to, not including, its last blank or line-break byte; unchanged when it has none.
  static String RemoveLastLine(const String& text);

  // "Tallowby_Originals" in move mode, else "Tallowby_" and the target's short name without blanks.
  String MakeDirName(const BetterEncoding& enc) const;
  bool MoveOriginals = true;

  // The file of the row read whole; nullopt (logged) when it is gone, cannot be read, or it or its
  // folder is no longer the one listed.
  std::optional<BetterConvResult> MakeResultData(int64_t index) const;

  // A listed file as read for a run: the result, and the folder that holds it as opened and checked.
  struct ListedFile {
    BetterConvResult r;
    OpenFolder folder;
    struct stat st;
    AccessAcl acl;
  };
  // The first count bytes (all for -1) of the row's file, read in its listed folder; nullopt when it is
  // gone, cannot be read or is no longer the one listed (each logged with log). With forNewFile the
  // file's access ACL is read too, for a new file that stands for it; else acl stays none.
  std::optional<ListedFile> ReadListed(int64_t index, int64_t count, bool log, bool forNewFile = false) const;
  // Writes data for the file under the side folder's rules: into the side folder, or in move mode in the
  // original's place after the original went into the side folder. Every failure is logged, and a
  // failure leaves the original as it was; Aborted when an original could not be moved.
  BatchPlace::Outcome SaveToNewPlace(const ListedFile& file, const String& data, const String& dirName,
                                     bool moveOriginals, FileId* written = nullptr) const;

  // Converts every listed file with the converter; next runs after each row. Ends early after a
  // failed move. The summary to show when nothing was logged is "Converted all the files OK!". A file
  // replaced in move mode stays listed as the new file.
  void ConvertAll(const BetterConverter& converter, const std::function<void()>& next);

  // --- Tools: each returns the summary for the end of its run ---

  String Repair(const std::function<void()>& next) const;
  String UniVerify(bool xml, const std::function<void()>& next) const;
  String GuessUnicode(bool xml, const std::function<void()>& next) const;
  String RemoveOriginals(const std::function<void()>& next) const;

 private:
  enum class Kind { Missing, File, Folder, Link, Other };
  static Kind KindOf(const std::string& path, bool followLink);
  bool BadEntry(const FolderItem& f, Kind kind, bool isExplicit) const;
  bool TypeAccepted(std::string_view name) const;
  // Which folder and file a listed file is.
  struct ListedId {
    FileId folder, file;
  };
  // Appends a file found by its path: its folder opened through no link, and the file in it. False
  // (logged) when it is no longer there as it was resolved.
  bool AppendNamed(const FolderItem& f);
  // The first count bytes of the file that gives the preview, as PreviewFile chooses it; row receives
  // its row.
  std::optional<ListedFile> PreviewRead(int64_t selected, int64_t count, int64_t& row) const;
  // False (logged with the reason) when the folder could not be listed.
  bool WalkFolder(const FolderItem& folder, const OpenFolder& opened, int32_t depth, bool sub);
  void Append(FolderItem f, ListedId id);

  std::vector<FolderItem> Files;
  std::vector<ListedId> ids_;
  // The row of each listed path.
  std::unordered_map<std::string, size_t> Dict;
  // Types folded for comparison: ASCII letters lowered when the entry is ASCII.
  std::vector<std::string> foldedTypes_;
  std::vector<bool> asciiTypes_;
};
