// The XML reader on any bytes: it must never crash, must give a message and a position on failure,
// and a tree it returns must render and yield its text. The same bytes as a stored preference value
// must come back unchanged through the file format.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "quibbet/QuibbetDictionary.h"
#include "xml/TXText.h"
#include "xml/TinyPrefs.h"
#include "xml/TinyXML.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size) {
  const Quibbet data(bytes, size, 0);
  std::string text;
  int64_t pos = 0;
  TXElement::Ptr doc = TinyXML::Parse(data, text, pos);
  if (doc) {
    if (!text.empty() || pos != 0) std::abort();
    doc->Render();
    doc->Text();
    for (TXElement::Ptr e = doc->DocRoot(); e; e = e->NextElement({})) TinyPrefs::EntryValue(*e);
  } else if (text.empty() || pos == 0) {
    std::abort();
  }

  QuibbetDictionary<Quibbet> entries;
  entries.Set("k", data);
  const std::string file = TinyPrefs::Serialize(entries);
  TXElement::Ptr back = TinyXML::Parse(Quibbet(file, 0));
  if (!back) std::abort();
  TXElement::Ptr entry = back->DocRoot();
  if (!entry || entry->Name() != "k" || TinyPrefs::EntryValue(*entry).Str() != data.Str()) std::abort();
  return 0;
}
