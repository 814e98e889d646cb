/*
 * Keeps one registry for the whole process, a function-local static made on first use. Add points
 * a shared test converter, which runs from a private UTF-8 entry, at the candidate and keeps the
 * candidate only if the converter can convert it. Admitted entries are appended, and their
 * non-empty internet names are indexed lower-cased. Every lookup walks the list from the highest
 * index down through LastIndexWhere, skipping separators, and Release drops the list, the UTF-8
 * cache, the map and the test converter together.
 */
#include "engine/BetterEncodingStuff.h"

#include <algorithm>
#include <memory>
#include <string>
#include <unordered_map>

#include "engine/BetterConverter.h"
#include "helpers/WenlosHandyStuff.h"
#include "quibbet/Quibbet.h"

namespace BetterEncodingStuff {

namespace {

struct Registry {
  std::vector<BetterEncodingPtr> encs;
  BetterEncodingPtr gUTF8;
  // Lower-cased internet name to the last admitted entry that carries it.
  std::unique_ptr<std::unordered_map<std::string, BetterEncodingPtr>> NetNameDict;
  // A converter from a private UTF-8 entry; only its pTo changes, once for each Add.
  std::unique_ptr<BetterConverter> EncTest;
};

Registry& R() {
  static Registry r;
  return r;
}

// The highest index whose element is set and passes the test; -1 when none does.
template <class Test>
int32_t LastIndexWhere(Test test) {
  const std::vector<BetterEncodingPtr>& encs = R().encs;
  // Counts down through 0 without going below it, and runs no test at all on an empty list.
  for (size_t i = encs.size(); i-- > 0;)
    if (encs[i] && test(*encs[i])) return static_cast<int32_t>(i);
  return -1;
}

BetterEncodingPtr ItemOrNull(int32_t index) { return index < 0 ? nullptr : R().encs[static_cast<size_t>(index)]; }

}  // namespace

const std::vector<BetterEncodingPtr>& encs() { return R().encs; }

void Add(const BetterEncodingPtr& entry) {
  Registry& r = R();
  // The converter and the map are made together on the first Add, so GetNetName answers nullptr
  // until then.
  if (!r.EncTest) {
    r.EncTest = std::make_unique<BetterConverter>(std::make_shared<::BetterEncoding>(), nullptr);
    r.NetNameDict = std::make_unique<std::unordered_map<std::string, BetterEncodingPtr>>();
  }
  r.EncTest->pTo = entry;
  bool admitted = r.EncTest->CanConvert();
  // Cleared so that the test converter does not keep the last candidate alive.
  r.EncTest->pTo = nullptr;
  if (!admitted) return;
  // Duplicates are not refused; an equal entry added later wins every lookup.
  r.encs.push_back(entry);

  String net = entry->NetName();
  std::string key = Lowercase(String::FromUTF8(net.ToUTF8())).ToUTF8();
  // A later entry with the same internet name replaces the earlier one in the map.
  if (!key.empty())
    (*r.NetNameDict)[key] = entry;
  else
    WenlosHandyStuff::Assert(net.IsEmpty(), "argh");
}

void Add(const String& displayName, int32_t base) {
  Add(GetTextEncoding(static_cast<uint32_t>(base), 0, 0), displayName);
}

void Add(const TextEncoding* encoding, const String& displayName) {
  if (!encoding) return;
  Add(std::make_shared<::BetterEncoding>(encoding, displayName));
}

void Add(int32_t utf, bool bigEndian) { Add(std::make_shared<::BetterEncoding>(utf, bigEndian)); }

void AddSep() { R().encs.push_back(nullptr); }

BetterEncodingPtr Item(int32_t index) { return R().encs.at(static_cast<size_t>(index)); }

// This is the highest index, not the size: a list of three elements answers 2.
int32_t Count() { return static_cast<int32_t>(R().encs.size()) - 1; }

int32_t IndexOf(const BetterEncodingPtr& entry) {
  if (!entry) return -1;
  return LastIndexWhere([&](const ::BetterEncoding& e) { return e.Equals(entry.get()); });
}

int32_t IndexOf(const TextEncoding* encoding) {
  if (!encoding) return -1;
  ::BetterEncoding probe(encoding, String(""));
  return LastIndexWhere([&](const ::BetterEncoding& e) { return probe.Equals(&e); });
}

int32_t IndexOf(const String& name) {
  std::string wanted = name.ToUTF8();
  return LastIndexWhere([&](const ::BetterEncoding& e) { return e.NameEquals(wanted); });
}

int32_t IndexOfBase(int32_t base) {
  return LastIndexWhere([&](const ::BetterEncoding& e) { return e.BaseEquals(base); });
}

BetterEncodingPtr Get(const String& name) { return ItemOrNull(IndexOf(name)); }

BetterEncodingPtr Get(const TextEncoding* encoding) { return ItemOrNull(IndexOf(encoding)); }

// Matches the raw fields, so an automatic entry that has settled on that form matches too. Because
// it is added last, it comes first.
BetterEncodingPtr Get(int32_t utf, bool bigEndian) {
  return ItemOrNull(
      LastIndexWhere([&](const ::BetterEncoding& e) { return e.UTF == utf && e.BE == bigEndian; }));
}

BetterEncodingPtr UTF8() {
  Registry& r = R();
  // A nullptr answer is not kept, so the search runs again on the next call.
  if (!r.gUTF8) r.gUTF8 = Get(8, true);
  return r.gUTF8;
}

BetterEncodingPtr GetNetName(const String& name) {
  Registry& r = R();
  if (!r.NetNameDict) return nullptr;
  auto it = r.NetNameDict->find(Lowercase(name).ToUTF8());
  return it == r.NetNameDict->end() ? nullptr : it->second;
}

const TextEncoding* SystemDefault() {
  const TextEncoding* e = Encodings::SystemDefault();
  return e ? e : Encodings::MacRoman();
}

bool SameName(std::string_view a, std::string_view b) {
  // Lookups compare every name in the list: decide the plain ASCII part here, and leave to the
  // Unicode comparison only what reaches a byte above 127 (some of those fold to ASCII letters).
  auto lower = [](uint8_t c) { return c >= 'A' && c <= 'Z' ? static_cast<uint8_t>(c + 32) : c; };
  size_t n = std::min(a.size(), b.size());
  for (size_t i = 0; i < n; ++i) {
    uint8_t x = static_cast<uint8_t>(a[i]);
    uint8_t y = static_cast<uint8_t>(b[i]);
    // At the first byte above 127 in either name, the remainders go to the Unicode comparison.
    if ((x | y) >= 0x80) return EqualsIgnoreCase(a.substr(i), b.substr(i));
    if (lower(x) != lower(y)) return false;
  }
  if (a.size() == b.size()) return true;
  std::string_view rest = a.size() > n ? a.substr(n) : b.substr(n);
  // When the lengths differ, the longer name's leftover must start above 127. So "abc" against
  // "abcd" fails without reaching the Unicode comparison.
  return static_cast<uint8_t>(rest[0]) >= 0x80 && EqualsIgnoreCase(a.substr(n), b.substr(n));
}

bool SameName(const String& a, std::string_view b) {
  // Untagged or UTF-8 text is compared in place; any other text is converted to UTF-8 first.
  if (!a.Encoding() || a.Encoding() == Encodings::UTF8()) return SameName(a.View(), b);
  return SameName(a.ToUTF8(), b);
}

String UTFFormName(int32_t utf, bool bigEndian) {
  switch (utf) {
    case 8:
      return String("UTF-8");
    case 16:
      return String(bigEndian ? "UTF-16" : "UTF-16-LE");
    case 32:
      return String(bigEndian ? "UTF-32" : "UTF-32-LE");
    default:
      return String("");
  }
}

String EncodingName(const Quibbet& data) { return UTFFormName(data.UTF(), data.BigEndian()); }

BetterEncodingPtr BetterEncoding(const Quibbet& data) {
  if (data.UTF() == 0) return nullptr;
  return Get(data.UTF(), data.BigEndian());
}

void Release() {
  Registry& r = R();
  r.encs.clear();
  r.encs.shrink_to_fit();
  r.gUTF8.reset();
  r.NetNameDict.reset();
  r.EncTest.reset();
}

}  // namespace BetterEncodingStuff
