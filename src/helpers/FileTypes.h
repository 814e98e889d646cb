#pragma once
// The program's three file types: the type of the files it writes, and the kinds of items its windows take
// when dropped. Filters name them by `Name`.

#include <string>
#include <string_view>

struct FileType {
  std::string Name;
  std::string Extensions;  // ";"-separated, each with its dot
  std::string MacType;
  std::string MacCreator;
};

namespace FileTypes {

// Builds the types; start-up calls it once, later calls do nothing.
void Init();

const FileType& pTextPlain();
const FileType& pSpecialAny();
const FileType& pSpecialFolder();

// The type of that name, nullptr when none.
const FileType* ByName(std::string_view name);

}  // namespace FileTypes
