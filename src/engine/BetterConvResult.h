// One text in flight through a conversion: its bytes, their encoding, where they came from and, after
// a failed conversion, the message. Failures are values here, never exceptions.
#pragma once

#include <cstdint>
#include <optional>

#include "engine/BetterEncoding.h"
#include "platform/FolderItem.h"
#include "platform/String.h"

class BetterConvResult {
 public:
  // The text: the input before BetterConverter::Convert, the output after it.
  String Data;
  // The error message; empty when there is none.
  String ErrMsg;
  // The encoding of Data; Convert sets it to the converter's target.
  BetterEncodingPtr Encodingg;
  // The file the text came from in batch runs.
  std::optional<FolderItem> SourceData;
  // Characters the last Convert could not write as themselves: those the platform's converters had to
  // replace (unmappable characters, bytes the source encoding does not define), whose place holds "?"
  // or U+FFFD, and those a custom target's script does not read back as themselves.
  int64_t Replacements = 0;

  // Records the message and empties the text.
  void SetErr(const String& message);
  bool HasError() const { return !ErrMsg.IsEmpty(); }
  // The source file, if the text came from one.
  const std::optional<FolderItem>& File() const { return SourceData; }
  // A new result with the same text and encoding (no message, no source).
  BetterConvResult Clone() const;
  // A clone converted from Encodingg to UTF-8; this result stays as it is.
  BetterConvResult ToUTF8() const;
  // The text, and as encoding the registry entry of the text's own encoding tag (nullptr when none).
  void SetDataAndEncoding(const String& text);
  // Tags Data with the platform encoding of Encodingg when there is one and Data is tagged otherwise;
  // the bytes stay as they are.
  void ForceEncoding();
};
