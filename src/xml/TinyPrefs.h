// TinyPrefs: typed preferences by key, kept in one small XML file. The file is read when the store
// is made and written when it goes; in between everything happens in memory.
//
// File format: one entry per key, no declaration, no root element:
//   "<" key ">" LF "<![CDATA[" value "]]>" LF "</" key ">" LF
// A value holding "]]>" is written as several adjacent CDATA sections, which Load joins again, so
// every value reads back byte for byte. Keys that are no valid element name are not written.
//
// A file that is there but cannot be read, or holds something other than white space that gives no
// entry, is never replaced: Load moves it aside within its folder as "<name>.bad" (then "<name>.bad 2",
// "<name>.bad 3", ...; an earlier one is never overwritten) and says so through the reporting
// interface's feedback log. When it cannot be moved (a folder in its place, say), it stays where it is
// and Save refuses to write.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/FolderItem.h"
#include "quibbet/Quibbet.h"
#include "quibbet/QuibbetDictionary.h"

class TXElement;

class TinyPrefs {
 public:
  // The store kept in the file f (which need not exist); loads it at once.
  explicit TinyPrefs(const FolderItem& f);
  // The store kept in the file of that name in the user's preferences folder.
  explicit TinyPrefs(std::string_view fileName);
  // Saves; a failure is reported through the reporting interface, the old file staying as it was.
  ~TinyPrefs();

  TinyPrefs(const TinyPrefs&) = delete;
  TinyPrefs& operator=(const TinyPrefs&) = delete;

  // Writes the file safely (the old file is replaced only by a complete new one), creating the
  // preferences folder when it is missing. False when it could not be written, or must not be because
  // an unreadable file is still in its place; *whyNot tells why.
  bool Save(std::string* whyNot = nullptr);

  // The stored value, else the key's default, else an empty value; never nil.
  Quibbet ValueData(std::string_view key) const;
  // Stores the value under the key; a nil value removes the key.
  void ValueData(std::string_view key, const Quibbet& value);

  // True exactly when the value is the text "1".
  bool ValueBool(std::string_view key) const;
  void ValueBool(std::string_view key, bool value);

  // The value read as a number (0 when it holds none; out-of-range numbers clamp to the 32-bit range,
  // fractions are cut off).
  int32_t ValueInt(std::string_view key) const;
  void ValueInt(std::string_view key, int32_t value);

  // Six hexadecimal digits RRGGBB.
  QuibbetColor ValueColor(std::string_view key) const;
  void ValueColor(std::string_view key, QuibbetColor value);

  void Erase(std::string_view key);
  // Sets the key's default; with erase, also removes the stored value.
  void Default(std::string_view key, bool erase, const Quibbet& value);

  const FolderItem& File() const { return *fol_; }

  // A key the file can hold: one or more name bytes, not starting with a digit, "-" or ".".
  static bool IsValidKey(std::string_view key);
  // The file's contents for these entries (the bytes Save writes).
  static std::string Serialize(const QuibbetDictionary<Quibbet>& entries);
  // The value of one entry of a parsed file.
  static Quibbet EntryValue(const TXElement& entry);
  // Val-like reading of a decimal number, clamped to the 32-bit range; 0 when there is none.
  static int32_t NumberOfText(std::string_view text);

 private:
  void Load();
  // Moves the file that could not be loaded out of the way, or else bars Save from replacing it.
  void KeepAside(const std::string& trouble);

  std::unique_ptr<QuibbetDictionary<Quibbet>> dict_;
  std::unique_ptr<QuibbetDictionary<Quibbet>> defaults_;
  std::optional<FolderItem> fol_;
  // Why Save must not write: an unreadable file that could not be moved aside. Empty when it may.
  std::string saveRefused_;
};
