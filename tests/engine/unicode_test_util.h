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

namespace unicode_test {

// UTF-8 of the code points.
inline std::string U(std::initializer_list<uint32_t> cps) {
  std::string out;
  for (uint32_t c : cps) {
    if (c < 0x80) {
      out += static_cast<char>(c);
    } else if (c < 0x800) {
      out += static_cast<char>(0xC0 | (c >> 6));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
      out += static_cast<char>(0xE0 | (c >> 12));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
      out += static_cast<char>(0xF0 | (c >> 18));
      out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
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
