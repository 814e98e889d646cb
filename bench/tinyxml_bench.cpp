// The XML reader against libxml2 on the same document: Debian's shared MIME database, 2.4 MB of
// real-world XML with a document type declaration, comments and many small elements.
#include <benchmark/benchmark.h>
#include <libxml/parser.h>
#include <libxml/tree.h>

#include <fstream>
#include <sstream>
#include <string>

#include "xml/TinyXML.h"

namespace {

const char* const kMimeDatabase = "/usr/share/mime/packages/freedesktop.org.xml";

const std::string& Document() {
  static const std::string doc = [] {
    std::ifstream in(kMimeDatabase, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }();
  return doc;
}

void BM_TinyXML_Parse(benchmark::State& state) {
  const std::string& doc = Document();
  if (doc.empty()) {
    state.SkipWithError("freedesktop.org.xml not found (Debian package shared-mime-info)");
    return;
  }
  const Quibbet data(doc, 0);
  for (auto _ : state) {
    TXElement::Ptr tree = TinyXML::Parse(data);
    if (!tree) {
      state.SkipWithError("TinyXML rejected the document");
      return;
    }
    benchmark::DoNotOptimize(tree.get());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(doc.size()));
}

void BM_LibXml2_ReadMemory(benchmark::State& state) {
  const std::string& doc = Document();
  if (doc.empty()) {
    state.SkipWithError("freedesktop.org.xml not found (Debian package shared-mime-info)");
    return;
  }
  for (auto _ : state) {
    xmlDocPtr tree = xmlReadMemory(doc.data(), static_cast<int>(doc.size()), "freedesktop.org.xml", nullptr, 0);
    if (!tree) {
      state.SkipWithError("libxml2 rejected the document");
      return;
    }
    benchmark::DoNotOptimize(tree);
    xmlFreeDoc(tree);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(doc.size()));
}

}  // namespace

// Both build a whole tree and release it in each iteration.
BENCHMARK(BM_TinyXML_Parse)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LibXml2_ReadMemory)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
