/*
 * Holds the three file types in one function-local static built on first access. The accessors and
 * the name lookup all read that single instance.
 */
#include "helpers/FileTypes.h"

#include <initializer_list>

namespace {

struct Types {
  FileType textPlain{"text/plain", ".ascii;.cpp;.text;.txt;.html;.htm;.xml;.pl;.c;.xhtml;.rtf", "TEXT", "????"};
  FileType specialAny{"special/any", "", "????", "????"};
  FileType specialFolder{"special/folder", "", "fold", "MACS"};
};

// The static is built once, thread-safely, on the first call, and lives until the program exits.
const Types& All() {
  static const Types types;
  return types;
}

}  // namespace

namespace FileTypes {

void Init() { (void)All(); }

const FileType& pTextPlain() { return All().textPlain; }
const FileType& pSpecialAny() { return All().specialAny; }
const FileType& pSpecialFolder() { return All().specialFolder; }

const FileType* ByName(std::string_view name) {
  for (const FileType* t : {&All().textPlain, &All().specialAny, &All().specialFolder}) {
    // The names are compared exactly, so case matters.
    if (t->Name == name) return t;
  }
  return nullptr;
}

}  // namespace FileTypes
