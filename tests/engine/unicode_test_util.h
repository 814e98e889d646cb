// Helpers shared by the Unicode and script-encoding tests.
#pragma once

#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <string>
#include <string_view>

#include "engine/UnicodeStuff.h"
#include "platform/FolderItem.h"
#include "quibbet/Quibbet.h"

namespace unicode_test {

// UTF-8 of the code points.
inline std::string U(std::initializer_list<uint32_t> cps) {
  std::string out;
  for (uint32_t c : cps) out += Quibbet::Chr(c).Str();
  return out;
}

// A fresh, empty application folder for the life of the object; the Unicode tables are dropped on entry and
// exit so each test builds them from what the folder holds.
class TempAppFolder {
 public:
  TempAppFolder() {
    std::string tmpl = (std::filesystem::temp_directory_path() / "tallowby-unicode-XXXXXX").string();
    path_ = mkdtemp(tmpl.data());
    SpecialFolder::OverrideApplicationFolder(path_);
    UnicodeStuff::Release();
  }
  ~TempAppFolder() {
    SpecialFolder::OverrideApplicationFolder("");
    UnicodeStuff::Release();
    std::filesystem::remove_all(path_);
  }
  TempAppFolder(const TempAppFolder&) = delete;
  TempAppFolder& operator=(const TempAppFolder&) = delete;

  void Write(const std::string& name, std::string_view bytes) const {
    std::ofstream(path_ + "/" + name, std::ios::binary) << bytes;
  }
  void MakeFolder(const std::string& name) const { std::filesystem::create_directory(path_ + "/" + name); }
  const std::string& Path() const { return path_; }

 private:
  std::string path_;
};

}  // namespace unicode_test
