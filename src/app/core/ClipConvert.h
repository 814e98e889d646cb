#pragma once
// The clipboard action without the clipboard: the text is the preview and the input of one conversion,
// whose result goes back only when the conversion succeeded and the clipboard can hold it as it is.

#include "engine/BetterEncoding.h"
#include "platform/String.h"

#include <functional>
#include <memory>

class BetterConverter;

namespace ClipConvert {

enum class Outcome { Empty, Cancelled, Failed, Converted };

struct Result {
  Outcome outcome = Outcome::Empty;
  String text;     // Converted: the new text, tagged with the target's encoding where it has one
  String message;  // Failed: why (the conversion's message, or why the clipboard can't take the result)
};

// Asks for a converter over the text, with the registry entry of its encoding (nullptr when none);
// nullptr means the user cancelled.
using AskConverter = std::function<std::shared_ptr<BetterConverter>(BetterEncodingPtr enc, const String& text)>;

Result Run(const String& clipboard, const AskConverter& ask);

}  // namespace ClipConvert
