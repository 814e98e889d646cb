// Decides which Unicode form, if any, a text is in: a one-line verdict for the user (Guess), the
// registry entry of what it found (Encoding), and a per-file report of problems for the feedback
// window (Verify). With XML set it also checks the encoding an XML file declares.
//
// A guesser examines one piece of data: Reset puts it back to its fresh state with new data. Verify
// drops the data at its end, so a guesser must be reset before it is used again.
#pragma once

#include <cstdint>
#include <memory>

#include "engine/BetterEncoding.h"
#include "platform/String.h"
#include "quibbet/Quibbet.h"

class UTFGuesser {
 public:
  // The data is examined as an XML file when xml is set; isWhole false means it may be the leading
  // part of a file, cut in the middle of a character.
  explicit UTFGuesser(Quibbet data = Quibbet(), bool xml = false, bool isWhole = true);

  // Checks the data and writes at most one message about the file to the feedback window; says
  // nothing when the file is fine. The data is dropped at the end.
  void Verify(const String& fileName);
  // The verdict ("The text is ASCII.", "The BOM says this is: ...", "The text looks like: ..."), or
  // "" when there is none to show. Leaves the form it settled on in the tags of e.
  String Guess();
  // Result when set; else the registry entry of the form in e's tags; else the ISO Latin 1 entry;
  // nullptr when the registry has no such entry. The answer stays in Result.
  BetterEncodingPtr Encoding();
  // Result becomes the registry entry with that internet name (nullptr when there is none); true
  // when one was found.
  bool EncodingFromName(const String& name);
  // Back to the fresh state with new data (taken by value: the caller's value is never changed).
  void Reset(Quibbet data);
  // Hands back the bytes given to the last Reset, a dropped byte-order mark put back in front, so a
  // caller can lend its text without a copy; leaves e nil. Only after Guess (Verify drops the data).
  std::string TakeBytes();

  // The data under examination, with its own tags; nil after Verify.
  Quibbet e;
  // The latest first-bad-byte position seen among the forms tried (0 when none failed), and the
  // name of the form that failed there ("" when none).
  int64_t BestPos = 0;
  String BestName;
  bool XML = false;
  bool IsWhole = true;
  // The entry of a declared encoding name, or the answer of Encoding; nullptr until then.
  BetterEncodingPtr Result;

  // Counts of zero bytes at odd (first in a pair) and even (second) 1-based positions, whether no
  // byte is above 127, and the 0-based offset of the first "=" (n when there is none): one pass.
  struct ZeroScan {
    uint64_t first = 0;
    uint64_t second = 0;
    bool ascii = true;
    size_t firstEquals = 0;
  };
  static ZeroScan ScanZeros(const uint8_t* bytes, size_t n);
  // Whether the data is valid in its tagged form: Quibbet::Verify() == 0.
  static bool IsValid(const Quibbet& data);

 private:
  // Pattern of zero bytes: 0 none, 1 mostly in first place (big-endian), 2 mostly in second place
  // (little-endian), 3 as many in both.
  static int ZeroPos(const ZeroScan& scan);
  int FindZeroPos() const;
  // Records a failure of the current form of e if it is later than any before; true when e is valid.
  bool Test();
  bool ges(int utf, bool bigEndian);
  void XMLTest(const String& fileName);
  // The name in the first `encoding="..."` (or single-quoted) of data; "" when there is none. No "="
  // comes before the 0-based offset firstEquals.
  static String XMLExtractEncodingDecl(const Quibbet& data, bool& isUTF, size_t firstEquals = 0);
  String GuessSub();
  // Clears the form of e, reads a byte-order mark into its tags and drops the mark; answers whether
  // there was one.
  bool DropBOM();

  std::string mark_;  // the byte-order mark dropped from e
};
