/*
 * Finds a text's line ending with a scanner whose dictionary maps CR, LF and CR LF each to a
 * one-byte value that holds its result code.
 */
#include "engine/LineTypeDetector.h"

#include <memory>
#include <utility>

LineTypeDetector::LineTypeDetector() {
  auto dict = std::make_shared<Dict>();
  // Each key gets its own one-byte value; DetectSub tells the tokens apart by the values' addresses.
  dict->ValueTarn(Quibbet::ChrB(0x0D), Quibbet::ChrB(static_cast<uint8_t>(kCR)));
  dict->ValueTarn(Quibbet::ChrB(0x0A), Quibbet::ChrB(static_cast<uint8_t>(kLF)));
  dict->ValueStr(std::string_view("\r\n", 2), Quibbet::ChrB(static_cast<uint8_t>(kCRLF)));
  Dictionary(std::move(dict));
}

int32_t LineTypeDetector::Detect(Quibbet data) {
  Data(std::move(data));
  int32_t kind = DetectSub();
  Data(Quibbet());
  return kind;
}

int32_t LineTypeDetector::DetectSub() {
  const Quibbet* first = MoveNext();
  if (!first) return kNone;
  // The first token sets the kind, and any later token with a different value gives kMixed.
  for (;;) {
    const Quibbet* next = MoveNext();
    // One kind throughout: the value's byte is its code.
    if (!next) return first->ByteValue(1);
    if (next != first) return kMixed;
  }
}
