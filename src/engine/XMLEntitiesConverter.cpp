#include "engine/XMLEntitiesConverter.h"

#include "engine/TEBS.h"

XMLEntitiesConverter::XMLEntitiesConverter(const Quibbet& script, const String& name) : TextEncodeByScript(name) {}

String XMLEntitiesConverter::CustomToUTF8(const String& s) const {
  return String(TEBS::DecodeEntities(Quibbet(s.View())).ToString(), Encodings::UTF8());
}

String XMLEntitiesConverter::UTF8ToCustom(const String& s) const {
  return String(WriteCharacterReferences(s.View()), Encodings::UTF8());
}

std::string WriteCharacterReferences(std::string_view utf8) { return std::string(); }
