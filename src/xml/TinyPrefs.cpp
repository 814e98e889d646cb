#include "xml/TinyPrefs.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>

#include "helpers/WenlosHandyStuff.h"
#include "platform/Reporter.h"
#include "platform/String.h"
#include "quibbet/FastString.h"
#include "xml/TXText.h"
#include "xml/TinyXML.h"
#include "xml/TinyXMLParser.h"

namespace {

// Creates the folder and the folders above it that are missing.
bool EnsureFolder(const FolderItem& folder) {
  if (folder.Directory()) return true;
  std::optional<FolderItem> parent = folder.Parent();
  if (parent && !EnsureFolder(*parent)) return false;
  return folder.CreateAsFolder() || folder.Directory();
}

}  // namespace

TinyPrefs::TinyPrefs(const FolderItem& f) : fol_(f) { Load(); }

TinyPrefs::TinyPrefs(std::string_view fileName) : TinyPrefs(SpecialFolder::Preferences().Child(fileName)) {}

TinyPrefs::~TinyPrefs() {
  std::string whyNot;
  if (!Save(&whyNot)) {
    CurrentReporter().ShowNote("The preferences could not be saved to \"" + fol_->Path() + "\": " + whyNot,
                               NoteIcon::Caution);
  }
  dict_.reset();
  fol_.reset();
}

void TinyPrefs::Load() {
  if (!fol_) return;
  dict_ = std::make_unique<QuibbetDictionary<Quibbet>>();
  defaults_ = std::make_unique<QuibbetDictionary<Quibbet>>();
  saveRefused_.clear();
  if (!fol_->Exists()) return;
  std::string whyNot;
  std::optional<String> text = WenlosHandyStuff::Data(*fol_, -1, &whyNot);
  if (!text) return KeepAside("could not be read (" + whyNot + ")");
  const std::string_view bytes = text->View();
  if (std::all_of(bytes.begin(), bytes.end(), [](char c) { return Quibbet::IsWhite(static_cast<uint8_t>(c)); }))
    return;
  TXElement::Ptr doc = TinyXML::Parse(QuibbetFromString(*text));
  if (!doc || !doc->DocRoot()) return KeepAside("could not be understood");
  for (TXElement::Ptr e = doc->DocRoot(); e; e = e->NextElement({})) dict_->Set(e->Name().View(), EntryValue(*e));
}

void TinyPrefs::KeepAside(const std::string& trouble) {
  const std::string said = "The preferences file \"" + fol_->Path() + "\" " + trouble;
  std::optional<FolderItem> folder = fol_->Parent();
  std::string whyNot = "it is a folder";
  if (folder && !fol_->Directory()) {
    whyNot = "every name for it is taken";
    // MoveTo never replaces, so a name taken in the meantime only fails the move.
    const std::string base = fol_->NameBytes() + ".bad";
    for (int n = 1; n <= 1000; ++n) {
      const std::string name = n == 1 ? base : base + " " + std::to_string(n);
      const FolderItem aside = folder->Child(name);
      if (aside.Exists()) continue;
      if (fol_->MoveTo(*folder, name)) {
        CurrentReporter().LogProblem(said + ". It was kept as \"" + aside.Path() +
                                     "\", and the preferences start afresh.");
        return;
      }
      whyNot = fol_->LastError();
      break;
    }
  }
  saveRefused_ = "the file there could not be read and is kept as it is";
  CurrentReporter().LogProblem(said + " and could not be set aside (" + whyNot +
                               "). It is left as it is, and the preferences of this run will not be saved.");
}

Quibbet TinyPrefs::EntryValue(const TXElement& entry) {
  // Several CDATA sections and nothing else: a value that was split around "]]>".
  const RingTree* first = entry.FirstChildNode();
  if (first && first->NextSiblingNode()) {
    std::string joined;
    for (const RingTree* c = first; c; c = c->NextSiblingNode()) {
      const TXText* t = TXText::AsText(const_cast<RingTree*>(c));
      if (!t || t->IsElement() || !t->IsCData()) return entry.Text();
      joined += t->Text().View();
    }
    return Quibbet(std::move(joined));
  }
  return entry.Text();
}

bool TinyPrefs::IsValidKey(std::string_view key) {
  if (key.empty()) return false;
  const QuibbetCharSet& names = TinyXML::Parser().Names();
  const auto first = static_cast<uint8_t>(key.front());
  if ((first >= '0' && first <= '9') || first == '-' || first == '.') return false;
  for (char ch : key)
    if (!names.HasChar(static_cast<uint8_t>(ch))) return false;
  return true;
}

std::string TinyPrefs::Serialize(const QuibbetDictionary<Quibbet>& entries) {
  FastString out;
  for (auto nav = entries.Navigate(); nav.MoveNext();) {
    const std::string_view key = nav.Key();
    if (!IsValidKey(key)) continue;
    const Quibbet* value = nav.ValuePtr();
    out.AppendByte('<');
    out.AppendData(key);
    out.AppendData(">\n<![CDATA[");
    // "]]>" would end the section early: close the section between "]]" and ">" and open a new one.
    std::string_view rest = value ? value->View() : std::string_view();
    for (size_t hit; (hit = rest.find("]]>")) != std::string_view::npos; rest.remove_prefix(hit + 2)) {
      out.AppendData(rest.substr(0, hit + 2));
      out.AppendData("]]><![CDATA[");
    }
    out.AppendData(rest);
    out.AppendData("]]>\n</");
    out.AppendData(key);
    out.AppendData(">\n");
  }
  return std::string(out.View());
}

bool TinyPrefs::Save(std::string* whyNot) {
  if (!dict_ || !fol_) return true;
  if (!saveRefused_.empty()) {
    if (whyNot) *whyNot = saveRefused_;
    return false;
  }
  std::optional<FolderItem> folder = fol_->Parent();
  if (folder && !EnsureFolder(*folder)) {
    if (whyNot) *whyNot = "the folder \"" + folder->Path() + "\" could not be created (" + folder->LastError() + ")";
    return false;
  }
  return WenlosHandyStuff::Data(*fol_, "text/plain", String(Serialize(*dict_)), whyNot);
}

Quibbet TinyPrefs::ValueData(std::string_view key) const {
  if (dict_) {
    if (const Quibbet* v = dict_->Find(key)) return *v;
    if (defaults_)
      if (const Quibbet* d = defaults_->Find(key)) return *d;
  }
  return Quibbet::Empty();
}

void TinyPrefs::ValueData(std::string_view key, const Quibbet& value) {
  if (dict_) dict_->ValueStr(key, value);
}

bool TinyPrefs::ValueBool(std::string_view key) const { return ValueData(key) == "1"; }

void TinyPrefs::ValueBool(std::string_view key, bool value) { ValueData(key, Quibbet(value ? "1" : "0")); }

int32_t TinyPrefs::NumberOfText(std::string_view text) {
  size_t i = 0;
  while (i < text.size() && Quibbet::IsWhite(static_cast<uint8_t>(text[i]))) ++i;
  // The longest prefix of the form [+-]digits[.digits][(e|E)[+-]digits].
  std::string number;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
    if (text[i] == '-') number += '-';
    ++i;
  }
  auto digits = [&] {
    size_t n = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i, ++n) number += text[i];
    return n;
  };
  size_t mantissa = digits();
  if (i < text.size() && text[i] == '.') {
    number += '.';
    ++i;
    mantissa += digits();
  }
  if (mantissa == 0) return 0;
  if (i + 1 < text.size() && (text[i] == 'e' || text[i] == 'E')) {
    size_t j = i + 1;
    if (text[j] == '+' || text[j] == '-') ++j;
    if (j < text.size() && text[j] >= '0' && text[j] <= '9') {
      number += 'e';
      if (text[i + 1] == '-') number += '-';
      i = j;
      digits();
    }
  }
  double d = 0;
  const auto [end, ec] = std::from_chars(number.data(), number.data() + number.size(), d);
  if (ec == std::errc::result_out_of_range) {
    // Overflow saturates below; underflow is as good as zero.
    const bool tiny = number.find("e-") != std::string::npos;
    if (tiny) return 0;
    d = number.front() == '-' ? -std::numeric_limits<double>::infinity() : std::numeric_limits<double>::infinity();
  } else if (ec != std::errc()) {
    return 0;
  }
  if (std::isnan(d)) return 0;
  if (d >= 2147483647.0) return std::numeric_limits<int32_t>::max();
  if (d <= -2147483648.0) return std::numeric_limits<int32_t>::min();
  return static_cast<int32_t>(d);
}

int32_t TinyPrefs::ValueInt(std::string_view key) const { return NumberOfText(ValueData(key).View()); }

void TinyPrefs::ValueInt(std::string_view key, int32_t value) { ValueData(key, Quibbet(std::to_string(value))); }

QuibbetColor TinyPrefs::ValueColor(std::string_view key) const {
  return IntegerToColor(ValueData(key).HexInteger(1, Quibbet::kToEnd));
}

void TinyPrefs::ValueColor(std::string_view key, QuibbetColor value) {
  FastString hex;
  hex.AppendHex(ColorToInteger(value), 6);
  ValueData(key, hex.TakeQuibbet());
}

void TinyPrefs::Erase(std::string_view key) {
  if (dict_) dict_->Remove(key);
}

void TinyPrefs::Default(std::string_view key, bool erase, const Quibbet& value) {
  if (defaults_) defaults_->ValueStr(key, value);
  if (erase) Erase(key);
}
