/*
 * Tells which Unicode form a text is in, working on the Quibbet e and its tags. Guess and Verify
 * both begin with DropBOM, which moves any byte-order mark into mark_ so that TakeBytes can put it
 * back. GuessSub then reads the zero-byte pattern from ScanZeros and, for XML or any text holding
 * "encoding=", the form EncodingXMLGuess finds and the declared name. Test and ges try one form at
 * a time, keeping the latest failure in BestPos and BestName for Verify's messages. XMLTest checks
 * an XML file's mark, content and declaration against each other.
 */
#include "engine/UTFGuesser.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <string_view>

#include "engine/BetterEncodingStuff.h"
#include "helpers/TallowbyStuff.h"

namespace {

constexpr std::string_view kEncodingEq = "encoding=";

// 1-based position of the first "encoding=" in the bytes, 0 when there is none. Looks for the rare
// "=" first, so whole files are searched at memchr speed.
int64_t FindEncodingEq(const uint8_t* p, size_t n, size_t firstEquals) {
  // from starts at least 8 bytes in, so p + eq - kWord never lies before the data.
  constexpr size_t kWord = kEncodingEq.size() - 1;  // "encoding" before the "="
  size_t from = std::max(kWord, firstEquals);
  while (from < n) {
    const void* hit = std::memchr(p + from, '=', n - from);
    if (!hit) return 0;
    size_t eq = static_cast<size_t>(static_cast<const uint8_t*>(hit) - p);
    // Answers where "encoding" starts, counting from 1: with "encoding" at offset 6, its "=" is at
    // 14 and the answer is 7. Otherwise the search goes on past this "=".
    if (std::memcmp(p + eq - kWord, kEncodingEq.data(), kWord) == 0) return static_cast<int64_t>(eq - kWord) + 1;
    from = eq + 1;
  }
  return 0;
}

String Decimal(int64_t n) { return String::FromUTF8(std::to_string(n)); }

String Quoted(const String& s) { return String("'") + s + String("'"); }

// A declared Unicode name fits the form found when it is the form's own name, or a name that XML
// files rightly use for it: "UTF-16" and "UTF-32" with either byte order, or the byte-order names
// such as "UTF-16LE".
bool DeclarationFits(const String& decl, const Quibbet& data) {
  // Compared case-insensitively: for big-endian UTF-16 data, "utf-16" and "UTF-16BE" fit, while
  // "UTF-16LE" does not unless it is the form's own name.
  std::string d = decl.ToUTF8();
  if (EqualsIgnoreCase(d, BetterEncodingStuff::EncodingName(data).ToUTF8())) return true;
  if (data.UTF() != 16 && data.UTF() != 32) return false;
  std::string form = "UTF-" + std::to_string(data.UTF());
  return EqualsIgnoreCase(d, form) || EqualsIgnoreCase(d, form + (data.BigEndian() ? "BE" : "LE"));
}

}  // namespace

UTFGuesser::UTFGuesser(Quibbet data, bool xml, bool isWhole) : XML(xml), IsWhole(isWhole) {
  Reset(std::move(data));
}

void UTFGuesser::Reset(Quibbet data) {
  // Everything an earlier guess filled is cleared, so no mark, failure or cached Result carries
  // over to the new data.
  e = std::move(data);
  mark_.clear();
  BestName = String("");
  BestPos = 0;
  Result = nullptr;
}

std::string UTFGuesser::TakeBytes() {
  // The mark goes back at the front, so the bytes are as given to Reset; mark_ is emptied so a
  // second call adds no mark.
  std::string bytes = std::move(e).TakeString();
  if (!mark_.empty()) bytes.insert(0, mark_);
  mark_.clear();
  return bytes;
}

int UTFGuesser::ZeroPos(const ZeroScan& s) {
  // Equal counts, for example 4 and 4, give 3, which GuessSub leaves without a form; otherwise the
  // side with more zeros wins.
  if (s.first == 0 && s.second == 0) return 0;
  if (s.first == s.second) return 3;
  return s.second > s.first ? 2 : 1;
}

int UTFGuesser::FindZeroPos() const { return ZeroPos(ScanZeros(e.Bytes(), static_cast<size_t>(e.Length()))); }

bool UTFGuesser::DropBOM() {
  // Clearing first means UTF() afterwards tells only what a mark said.
  e.SetUTF(0);
  int mark = e.EncodingReadBOM();
  if (mark > 0) {
    int utf = e.UTF();
    bool be = e.BigEndian();
    std::string bytes = std::move(e).TakeString();
    // The mark's bytes are kept and cut from the data, which is rebuilt with the mark's form and
    // byte order.
    mark_.assign(bytes, 0, static_cast<size_t>(mark));
    bytes.erase(0, static_cast<size_t>(mark));
    e = Quibbet(std::move(bytes), utf, be);
  }
  return e.UTF() != 0;
}

bool UTFGuesser::Test() {
  int64_t v = e.Verify();
  // Verify gives the first bad position, 0 when valid; only a later failure replaces BestPos and
  // BestName.
  if (v > BestPos) {
    BestPos = v;
    BestName = BetterEncodingStuff::EncodingName(e);
  }
  return v == 0;
}

bool UTFGuesser::ges(int utf, bool bigEndian) {
  e.SetTags(utf, bigEndian);
  return Test();
}

String UTFGuesser::XMLExtractEncodingDecl(const Quibbet& data, bool& isUTF, size_t firstEquals) {
  isUTF = false;
  const uint8_t* p = data.Bytes();
  size_t n = static_cast<size_t>(data.Length());
  int64_t at = FindEncodingEq(p, n, firstEquals);
  // No match, or a match at the very first byte, gives no declaration.
  if (at <= 1) return String("");
  // The quote must come right after the "=": with "encoding" at 7, quotePos is 6 + 9 = 15.
  size_t quotePos = static_cast<size_t>(at - 1) + kEncodingEq.size();
  if (quotePos >= n || (p[quotePos] != '"' && p[quotePos] != '\'')) return String("");
  // The value ends at the next quote of the same kind, so encoding="a'b" reads as a'b.
  const void* close = std::memchr(p + quotePos + 1, p[quotePos], n - quotePos - 1);
  // Without its closing quote the value is not taken as a declaration.
  if (!close) return String("");
  std::string_view name(reinterpret_cast<const char*>(p + quotePos + 1),
                        static_cast<size_t>(static_cast<const uint8_t*>(close) - (p + quotePos + 1)));
  isUTF = name.starts_with("UTF-");
  return String::FromUTF8(name);
}

String UTFGuesser::GuessSub() {
  // A mark decides the form outright; nothing else is looked at.
  if (DropBOM()) return String("The BOM says this is: ") + BetterEncodingStuff::EncodingName(e);
  ZeroScan scan = ScanZeros(e.Bytes(), static_cast<size_t>(e.Length()));
  int zp = ZeroPos(scan);
  // Only text with no zero bytes and no byte above 127 counts as ASCII, tagged as UTF-8.
  if (zp == 0 && scan.ascii) {
    e.SetTags(8, true);
    return String("The text is ASCII.");
  }
  bool isUTF;
  String decl = XMLExtractEncodingDecl(e, isUTF, scan.firstEquals);
  if (XML || !decl.IsEmpty()) {
    e.EncodingXMLGuess();
    // A declared name the registry knows sets Result and ends the guess; Guess goes on only if
    // that entry is Unicode.
    if (!decl.IsEmpty() && EncodingFromName(decl)) return String("");
    if (e.UTF() == 32) return String("");
    // The XML guess stands only where the zero pattern agrees: UTF-32 always, UTF-16 unless zeros
    // are equal on both sides, UTF-8 only with no zeros. Otherwise the form is cleared and the
    // zero pattern decides.
    if (e.UTF() == 16 && zp != 3) return String("");
    if (e.UTF() == 8 && zp == 0) return String("");
    e.SetUTF(0);
  }
  // When both sides have the same number of zeros (3), no form is set, so Guess gives no verdict
  // and Encoding falls back to ISO Latin 1.
  switch (zp) {
    case 0: e.SetTags(8, true); break;
    case 1: e.SetTags(16, true); break;
    case 2: e.SetTags(16, false); break;
    default: break;
  }
  return String("");
}

String UTFGuesser::Guess() {
  String verdict = GuessSub();
  if (!verdict.IsEmpty()) return verdict;
  if (Result && !Result->IsUTF()) return String("");
  if (e.UTF() == 0) return String("");
  bool valid;
  if (IsWhole) {
    valid = IsValid(e);
  } else {
    // A preview may end in the middle of a character: leave that character out.
    int64_t cut = e.UTF() == 8 ? e.Scan_BadUTF8AtEnd() : e.Length() % (e.UTF() / 8);
    Quibbet part = e.RevMid(cut);
    if (part.UTF() == 16 && part.Length() >= 2) {
      // ... which in UTF-16 may be the second half of a surrogate pair.
      int64_t last = part.Length() - 1;
      // ByteValue counts from 1: the last unit is bytes Length-1 and Length, and its high byte
      // comes first in big-endian order.
      int hi = part.ByteValue(part.BigEndian() ? last : last + 1);
      // A high byte D8 to DB marks a leading surrogate (D800 to DBFF) whose partner is not in the
      // part, so its two bytes are dropped too.
      if ((hi & 0xFC) == 0xD8) part = part.RevMid(2);
    }
    valid = IsValid(part);
  }
  if (!valid) {
    // Clearing the form makes Encoding fall back to ISO Latin 1 unless Result is already set.
    e.SetUTF(0);
    return String("");
  }
  return String("The text looks like: ") + BetterEncodingStuff::EncodingName(e);
}

BetterEncodingPtr UTFGuesser::Encoding() {
  if (Result) return Result;
  if (e.UTF() != 0)
    Result = BetterEncodingStuff::BetterEncoding(e);
  else
    Result = BetterEncodingStuff::Get(Encodings::ISOLatin1());
  return Result;
}

bool UTFGuesser::EncodingFromName(const String& name) {
  Result = BetterEncodingStuff::GetNetName(name);
  return Result != nullptr;
}

void UTFGuesser::Verify(const String& fileName) {
  const String& f = fileName;
  // The mark's form must verify; an XML file is then also checked against its content and
  // declaration.
  if (DropBOM()) {
    if (Test()) {
      if (XML) XMLTest(f);
    } else {
      TallowbyStuff::LogErrWin(String("The file '") + f + String("' is supposed to be in ") + BestName +
                               String(" (because of a Unicode BOM in this file), but there is a bad data at byte "
                                      "position: ") +
                               Decimal(BestPos));
    }
  } else if (XML) {
    XMLTest(f);
  } else {
    bool valid = false;
    // Without zeros only UTF-8 is tried. With zeros the four wider forms are tried in order, and a
    // file with no mark is reported even when one of them fits.
    if (FindZeroPos() == 0) {
      valid = ges(8, true);
    } else {
      static constexpr struct {
        int utf;
        bool bigEndian;
      } kTries[] = {{16, true}, {16, false}, {32, true}, {32, false}};
      for (const auto& t : kTries) {
        if (ges(t.utf, t.bigEndian)) {
          TallowbyStuff::LogErrWin(String("The file '") + f + String("' is acceptable if it is encoded in ") +
                                   BetterEncodingStuff::EncodingName(e) + String("."));
          valid = true;
          break;
        }
      }
    }
    if (!valid) {
      String msg = String("The file '") + f +
                   String("' appears to be in no acceptable Unicode encoding. It is possible that the file is in ") +
                   BestName + String(", but there is bad data at byte position: ") + Decimal(BestPos);
      // When the furthest failure was in UTF-32, a note adds that the file is likely not Unicode.
      if (BestName.View().substr(0, 6) == "UTF-32")
        msg += String(". However, it is unlikely to be in that encoding, more likely it is not Unicode at all.");
      TallowbyStuff::LogErrWin(msg);
    }
  }
  // The data is dropped on every path, so the guesser needs Reset before it is used again.
  e = Quibbet();
}

void UTFGuesser::XMLTest(const String& fileName) {
  const String& f = fileName;
  // Taken before EncodingXMLGuess changes the tags; it is compared only when not empty.
  String bomName = BetterEncodingStuff::EncodingName(e);
  e.EncodingXMLGuess();
  String trueName = BetterEncodingStuff::EncodingName(e);
  if (trueName.IsEmpty()) {
    TallowbyStuff::LogErrWin(String("The file '") + f +
                             String("' cannot be a valid Unicode XML file, because it has high bytes near the start."));
    return;
  }
  if (!bomName.IsEmpty() && !EqualsIgnoreCase(bomName, trueName)) {
    TallowbyStuff::LogErrWin(String("The XML file '") + f + String("' has a BOM saying it is ") + Quoted(bomName) +
                             String(" but its content suggests that it is ") + Quoted(trueName) + String("."));
    return;
  }
  int64_t bad;
  // bad counts from 1; for UTF-16 or UTF-32 the head becomes the bytes before it, while for UTF-8
  // the first conversion stands.
  Quibbet head = e.Left(200).ConvertToUTF8(&bad);
  // A bad unit (or a pair cut at the 200th byte) stops the conversion: take the text before it.
  if (bad > 0 && e.UTF() != 8) head = e.Left(bad - 1).ConvertToUTF8();
  // close is the place of the first '>' when the head starts with "<?xml ", else 0, so only that
  // tag is searched for a declaration.
  int64_t close = head.MidEquals(1, Quibbet("<?xml ")) ? head.InByte(1, '>') : 0;
  if (close == 0) {
    TallowbyStuff::LogErrWin(String("The file '") + f + String("' appears to not be an XML file."));
    return;
  }
  bool isUTF;
  String decl = XMLExtractEncodingDecl(head.Left(close), isUTF);
  if (decl.IsEmpty()) return;
  // A Unicode name must fit the form found from the content, and a fitting one also needs the data
  // to verify in that form.
  if (isUTF && !DeclarationFits(decl, e)) {
    TallowbyStuff::LogErrWin(String("The XML file '") + f + String("' has an encoding declared in it's <?xml?> tag of ") +
                             Quoted(decl) + String(", which doesn't match the file's true encoding of ") +
                             Quoted(trueName) + String("."));
  } else if (isUTF) {
    if (!Test())
      TallowbyStuff::LogErrWin(String("The XML file '") + f + String("' is supposed to be in ") + Quoted(BestName) +
                               String(" but it contains a bad byte at: ") + Decimal(BestPos));
  } else if (e.UTF() == 8 && IsValid(e) && !e.IsASCII()) {
    // A non-Unicode declaration on valid, non-ASCII UTF-8 is reported as ambiguous; any other is
    // reported as not Unicode.
    TallowbyStuff::LogErrWin(String("The XML file '") + f +
                             String("' could pass as valid UTF-8. But the file could also be what it is declared as. "
                                    "Which is: ") +
                             decl);
  } else {
    TallowbyStuff::LogErrWin(String("The XML file '") + f + String("' is not Unicode. It is: ") + decl);
  }
}
