// A configured conversion: source and target entry and the three processing choices. Convert runs the
// pipeline on a result in place: pre-processing, source to UTF-8, Unicode processing, line endings,
// UTF-8 to target, byte-order mark. Between two UTF forms with no Unicode or line processing it takes
// the shortcut of one direct conversion. Name and SetName give and read the converter's one-line name.
//
// A converter refers to registry entries and owns nothing; one converter may convert any number of
// results in turn.
#pragma once

#include <cstdint>
#include <functional>

#include "engine/BetterConvResult.h"
#include "engine/BetterEncoding.h"
#include "platform/String.h"

class BetterConverter {
 public:
  // Either may be nullptr; the three kinds start at 0.
  explicit BetterConverter(BetterEncodingPtr from = nullptr, BetterEncodingPtr to = nullptr);

  // Runs the pipeline on result.Data in place. pFrom and pTo must be set (CanConvert() true). After a
  // failure (HasError) Data is empty; a text too large for memory fails with kNoMemory.
  void Convert(BetterConvResult& result) const;

  // What a text says that does not fit in memory for its conversion, wherever it came from.
  static constexpr const char* kNoMemory = "There is not enough memory to convert it.";
  // Runs work; true when it ran out of memory (std::bad_alloc, or std::length_error for a size no buffer
  // can take), which is then taken as an answer. Any other failure passes on.
  static bool RanOutOfMemory(const std::function<void()>& work);
  // The result failed for want of memory.
  static bool LackedMemory(const BetterConvResult& result);

  // Both entries are set and both can be converted.
  bool CanConvert() const;

  // The converter's name, e.g. "Base 64, UTF-16-LE to UTF-8, LF (Unix), NFC (Compose)".
  String Name() const;
  // Sets the three kinds and the two entries from a name (entries are looked up in the registry).
  void SetName(const String& name);

  // Display names of the kinds; empty for a kind without one.
  static String PreProcessName(int32_t kind);
  static String LineProcessName(int32_t kind);
  static String PostProcessName(int32_t kind);

  // result.Data through the entry's custom encoding, to UTF-8 and from UTF-8.
  void CustomToUTF8(BetterConvResult& result, const BetterEncoding& entry) const;
  void UTF8ToCustom(BetterConvResult& result, const BetterEncoding& entry) const;

  BetterEncodingPtr pFrom;
  BetterEncodingPtr pTo;
  int32_t PreProcessType = 0;   // 0 none, 1 Quoted-Printable, 2 Base64, 3 default bytes
  int32_t PostProcessType = 0;  // 0 none, 1 byte-order mark, 2 NFD, 3 NFC, 4 XML character references
  int32_t LineProcessType = 0;  // 0 none, 1 CR, 2 LF, 3 CR LF

 private:
  void PreProcess(BetterConvResult& result) const;
  // True when the target's byte-order mark is already in front of the text.
  bool ConvertSub(BetterConvResult& result) const;
  void PostProcess(BetterConvResult& result) const;
  void LineProcess(BetterConvResult& result) const;
  // Platform conversion; false after a failure (recorded in the result).
  bool TEConv(BetterConvResult& result, const TextEncoding* from, const TextEncoding* to) const;
  // Conversion between UTF forms; false after a failure (recorded in the result). With checkSame, the
  // text is checked even when from and to are one entry and nothing is converted. With marked, two
  // distinct entries give the text with the target's byte-order mark in front and set *marked. With an
  // ending, the conversion also makes every line ending that one, as LineProcess would before it.
  bool UTFConv(BetterConvResult& result, const BetterEncoding* from, const BetterEncoding* to, bool checkSame,
               bool* marked, std::string_view ending = {}) const;

  String PreProcessPrepend() const;
  String MidNamePart() const;
  String LineProcessAppend() const;
  String PostProcessAppend() const;
};
