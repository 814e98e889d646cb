#include "app/core/ClipConvert.h"

#include "engine/BetterConvResult.h"
#include "engine/BetterConverter.h"
#include "engine/BetterEncodingStuff.h"
#include "helpers/WenlosHandyStuff.h"

namespace ClipConvert {

namespace {

Result RunInMemory(const String& clipboard, const AskConverter& ask) {
  Result r;
  // Read once: the preview, the analysed text and the converted input are the same bytes.
  // Text already in UTF-8 is not copied: a long one may fill much of the memory there is.
  String converted;
  if (clipboard.Encoding() != Encodings::UTF8()) converted = String::FromUTF8(clipboard.ToUTF8());
  const String& text = clipboard.Encoding() == Encodings::UTF8() ? clipboard : converted;
  if (text.IsEmpty()) return r;
  const std::shared_ptr<BetterConverter> converter = ask(BetterEncodingStuff::Get(text.Encoding()), text);
  if (converter == nullptr) {
    r.outcome = Outcome::Cancelled;
    return r;
  }
  BetterConvResult result;
  result.SetDataAndEncoding(text);
  converter->Convert(result);
  if (result.HasError()) {
    // The clipboard keeps its text: nothing empty or half-converted replaces it.
    r.outcome = Outcome::Failed;
    r.message = result.ErrMsg;
    return r;
  }
  result.ForceEncoding();
  // The clipboard holds text: bytes that do not read as the text they are (a custom encoding's, say)
  // would reach it changed, so it keeps its own.
  if (!WenlosHandyStuff::ClipboardText(result.Data)) {
    r.outcome = Outcome::Failed;
    r.message = String::FromUTF8("The conversion to '" + result.Encodingg->Name().ToUTF8() +
                                 "' gives bytes that the clipboard can't hold as text without changing them, so "
                                 "the clipboard was left as it was. Convert a file instead to get these bytes.");
    return r;
  }
  r.outcome = Outcome::Converted;
  r.text = result.Data;
  return r;
}

}  // namespace

Result Run(const String& clipboard, const AskConverter& ask) {
  Result r;
  // A text too large for memory is told as a failure; the clipboard keeps what it holds.
  if (BetterConverter::RanOutOfMemory([&] { r = RunInMemory(clipboard, ask); })) {
    r = Result();
    r.outcome = Outcome::Failed;
    r.message = String::FromUTF8(BetterConverter::kNoMemory);
  }
  return r;
}

}  // namespace ClipConvert
