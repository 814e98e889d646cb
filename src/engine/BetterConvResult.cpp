/*
 * Implements the result's small operations: recording a failure, cloning text and encoding,
 * converting a clone to UTF-8 through a BetterConverter, and tagging Data from its encoding entry.
 */
#include "engine/BetterConvResult.h"

#include <memory>
#include <utility>

#include "engine/BetterConverter.h"
#include "engine/BetterEncodingStuff.h"

void BetterConvResult::SetErr(const String& message) {
  ErrMsg = message;
  // Clearing Data keeps a failed result empty.
  Data = String();
}

BetterConvResult BetterConvResult::Clone() const {
  BetterConvResult copy;
  copy.Data = Data;
  copy.Encodingg = Encodingg;
  return copy;
}

BetterConvResult BetterConvResult::ToUTF8() const {
  BetterConvResult copy = Clone();
  if (Encodingg) BetterConverter(Encodingg, std::make_shared<BetterEncoding>()).Convert(copy);
  return copy;
}

void BetterConvResult::SetDataAndEncoding(const String& text) {
  Data = text;
  Encodingg = text.Encoding() ? BetterEncodingStuff::Get(text.Encoding()) : nullptr;
}

void BetterConvResult::ForceEncoding() {
  if (!Encodingg) return;
  const TextEncoding* encoding = Encodingg->Encoding(false);
  if (!encoding || Data.Encoding() == encoding) return;
  // TakeBytes moves the bytes out, so only the tag changes and nothing is converted.
  Data = String(Data.TakeBytes(), encoding);
}
