// Tables of the legacy encodings that ICU does not convert. Built in for those that neither ICU nor iconv
// converts: the Mac CJK and script encodings, the GL forms of JIS X0208, KSC 5601 and the CNS 11643 planes,
// NeXTSTEP; the data is made by tools/gen_legacy_tables.py (LegacyTableData.cpp). Made from glibc's iconv
// once per encoding for those that only iconv converts (Johab, EBCDIC US), when they are stateless with
// characters of one or two bytes (IconvTable.cpp): iconv's own road calls it once for every character it
// cannot take, and drops some (the tag characters) without a word.
//
// A table knows every byte and byte pair of its encoding; its Decode and Encode convert whole texts to and
// from UTF-8 by the same rules as the ICU road: a byte or pair the table lacks becomes U+FFFD, a character
// it lacks becomes the same character under another code where the table has one (EncodeSubstitute.h),
// else (or a broken UTF-8 sequence) its "?", and each replaced character counts once, a twin that reads
// back as another character too. The converter's faster road is built from these two and must answer as
// they do.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

class TextEncoding;

namespace LegacyTables {

// One generated table: the encoding's base number and its packed text.
struct Source {
  uint32_t base;
  std::string_view text;
};
extern const Source kSources[];
extern const size_t kSourceCount;
extern const char* const kAlphabet;

class Table {
 public:
  // A mapping: code is the byte, or lead << 8 | trail for a pair.
  struct Entry {
    uint32_t code;
    std::u32string chars;
    bool decodeOnly;
  };

  // A character written as a code whose entry is another character (or none of the table's own).
  struct OneWay {
    char32_t c;
    uint32_t code;
  };

  // jisVariants: the set holds the JIS variants as one character each (EncodeSubstitute.h).
  explicit Table(std::string_view packed, bool jisVariants = false);
  // The table of these mappings. brokenPairTakesTrail: a lead byte with a byte that may follow one but
  // with which it makes no pair is replaced together with that byte (as ICU does); else alone (as glibc).
  Table(std::vector<Entry> entries, const std::vector<OneWay>& oneWay, bool jisVariants, bool brokenPairTakesTrail);

  // The text's bytes as UTF-8, appended to out; answers how many characters were replaced.
  int64_t Decode(std::string_view in, std::string& out) const;
  // UTF-8 to the encoding, appended to out; answers how many characters were replaced. The first
  // `earlierFFFD` U+FFFD of the text stand for characters an earlier step replaced and counted already.
  int64_t Encode(std::string_view in, std::string& out, int64_t earlierFFFD = 0) const;

  // The length in bytes of the UTF-8 at p that the longest mapping of several characters takes, 0 when
  // none starts there.
  size_t SequenceAt(const uint8_t* p, const uint8_t* end) const;
  // The characters that start such a mapping.
  const std::vector<char32_t>& SequenceStarts() const { return sequenceStarts_; }
  // Whether every such mapping that starts with an ASCII character goes on with one beyond ASCII.
  bool AsciiRunsHoldNoSequence() const { return asciiRunsHoldNoSequence_; }

  const std::vector<Entry>& Entries() const { return entries_; }
  // Bytes that start a pair; bytes that may follow one.
  bool IsLead(uint8_t b) const { return rowOf_[b] >= 0; }
  bool IsTrail(uint8_t b) const { return trail_[b]; }
  // What stands for a character the encoding lacks: "?", else the full-width question mark of a set
  // without single bytes, else a pair it does not define.
  const std::string& Substitute() const { return substitute_; }

 private:
  static constexpr int32_t kNone = -1;
  // Set in a code of encodeOf_ and beyondBmp_ where writing the character counts as replacing it.
  static constexpr uint32_t kCounts = 1u << 24;
  // Writes the entry's bytes.
  void AppendBytes(uint32_t code, std::string& out) const;
  // The entry that the byte or pair decodes to, nullptr for none.
  const Entry* EntryOf(uint32_t code) const;
  // The code + 1 of a character the table holds both ways, 0 for none.
  uint32_t RoundTripCode(char32_t c) const;
  // The characters the table lacks, mapped to the twins it holds; the one-way mappings marked kCounts
  // where they read back as another character.
  void AddTwins(bool jisVariants);
  void ChooseSubstitute();
  void Build(std::vector<Entry> entries, const std::vector<OneWay>& oneWay, bool jisVariants);

  std::vector<Entry> entries_;
  std::array<int32_t, 256> single_{};
  std::array<int32_t, 256> rowOf_{};
  std::vector<std::array<int32_t, 256>> rows_;
  std::array<bool, 256> trail_{};
  // From Unicode: code + 1 for each BMP character of a single mapping (0: none); the characters beyond
  // the BMP with their codes, in order. Either may have kCounts added.
  std::vector<uint32_t> encodeOf_;
  std::vector<std::pair<char32_t, uint32_t>> beyondBmp_;
  struct Sequence {
    std::u32string chars;
    uint32_t code;
  };
  std::vector<Sequence> sequences_;  // sorted by characters
  std::vector<char32_t> sequenceStarts_;
  std::vector<char32_t> seconds_;  // the characters that stand second in one, in order
  size_t longestSequence_ = 0;
  bool asciiRunsHoldNoSequence_ = true;
  std::string substitute_;
  bool brokenPairTakesTrail_ = true;
};

// The table of the encoding, nullptr when it has none (ICU converts it, iconv converts it only with states
// or longer characters, or nothing does). Made on first use and kept for the program's life.
const Table* Find(const TextEncoding* e);

// A table of iconv's mappings of the encoding of that name, nullptr when iconv has no such encoding or it
// is not one of stateless characters of one or two bytes. Every character iconv writes, it writes alike;
// those it cannot take or drops it lacks. Bytes it cannot read stand alone (brokenPairTakesTrail false).
std::unique_ptr<Table> MakeFromIconv(const std::string& iconvName, bool jisVariants);

}  // namespace LegacyTables
