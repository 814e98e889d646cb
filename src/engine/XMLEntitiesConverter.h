// The "XML Entities" pseudo-encoding: to UTF-8 it decodes XML entities, from UTF-8 it writes every character
// as a hexadecimal character reference.
#pragma once

#include <string>
#include <string_view>

#include "engine/TextEncodeByScript.h"

class XMLEntitiesConverter : public TextEncodeByScript {
 public:
  // The script is not used.
  XMLEntitiesConverter(const Quibbet& script, const String& name);

  // Every XML entity decoded into UTF-8; no decomposition. The result is tagged UTF-8. Every byte stands
  // for itself or for what its entity names, so nothing is added to *unread.
  String CustomToUTF8(const String& s, Unread* unread = nullptr) const override;
  // Every character, ASCII included, as "&#x" + upper-case hex (two digits at least) + ";". Each is
  // written as itself, so nothing is added to *replaced.
  String UTF8ToCustom(const String& s, int64_t* replaced = nullptr) const override;
};

// The character references for UTF-8 bytes. A byte that does not begin a valid UTF-8 sequence is written as
// the lone surrogate 0xDC00 + byte, as Quibbet::Characters reads it.
std::string WriteCharacterReferences(std::string_view utf8);
