#pragma once
// The text work behind the settings window, without widgets: the preview of a conversion as the pane
// shows it, the line-ending verdict, the history file's format and the custom encoding files.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/BetterConvResult.h"
#include "engine/BetterConverter.h"
#include "platform/FolderItem.h"
#include "platform/String.h"
#include "quibbet/QuibbetByteMap.h"

namespace ConversionPreview {

// Maps bytes 0 to 31 to a blank, except TAB, LF and CR.
QuibbetByteMap MakeRemoveLowBytes();

// Converts the preview with the settings into data, which must be fresh or reused from the last call.
// False when the conversion failed (data.ErrMsg tells why). Otherwise, with roundTrip, the converted
// text is converted back into UTF-8 (a failure there shows what is left; one for want of memory fails),
// control bytes become blanks through the map, and a partial preview gets a line ending and
// "<end of preview>". data.Data is then tagged with its encoding, so it reads right whatever the target
// is. *known: whether data.Data is known to be valid UTF-8 (a round trip from a Unicode target that
// succeeded), and then its characters; for data.Data in UTF-16, its low surrogates, counted whatever its
// validity.
struct KnownUTF8 {
  bool valid = false;
  int64_t characters = 0;  // when valid
  int64_t lowSurrogates = -1;  // when counted
};
bool Make(const BetterConverter& settings, const String& preview, bool partial, bool roundTrip,
          const QuibbetByteMap& removeLowBytes, BetterConvResult& data, KnownUTF8* known = nullptr);

// The text as UTF-8 by its tag: its own bytes when it is tagged UTF-8 or not tagged, else its conversion,
// kept in storage (text in a Unicode form that is valid converts through the text-data library, many times
// faster than the platform's converter and to the same bytes). *valid: the result is known to be valid.
// The text is left as it was; its bytes are only lent to the conversion.
std::string_view UTF8Form(String& text, std::string& storage, bool* valid);
// Reads a text that is valid UTF-16 or UTF-32 by its tag into UTF-8 a piece at a time, for a pane that takes
// a long text in as it is shown: no whole-text copy is made before the first piece. The text must outlive
// the reading and stay as it is.
class PiecewiseUTF8 {
 public:
  // False when the text is not tagged UTF-16 or UTF-32 or is not valid in its form; else *characters gets
  // its number of characters. lowSurrogates: those of a UTF-16 text when they are known, else -1. The text
  // is left as it was; its bytes are only lent to the check.
  bool Start(String& text, int64_t lowSurrogates, int64_t* characters);
  // The UTF-8 read so far, after reading on until it holds more than `bytes` bytes or the whole text.
  std::string_view Upto(size_t bytes);
  // Whether the whole text is read.
  bool Complete() const { return done_ >= source_.size(); }

 private:
  std::string_view source_;
  int utf_ = 0;
  bool bigEndian_ = true;
  size_t done_ = 0;  // bytes of source_ read
  std::string utf8_;
};
// Whether the bytes are valid UTF-8.
bool IsValidUTF8(std::string_view bytes);
// The characters of UTF-8 text: its bytes less its continuation bytes.
int64_t CountUTF8Characters(std::string_view utf8);
// Where a piece of UTF-8 text that starts at `from` and takes about `want` bytes ends: after the last line
// break in reach (never between CR and LF), else at the last character boundary; the end of the text when
// less than `want` is left.
size_t ChunkEnd(std::string_view utf8, size_t from, size_t want);

// What the window says about a line-ending kind of LineTypeDetector; nullopt for an unknown kind.
std::optional<std::string> LinesText(int32_t kind);

// The history file's rows: every field before a CR, the part after the last CR left out.
std::vector<std::string> HistoryRows(std::string_view fileText);
// Each row followed by one CR.
std::string HistoryFileText(const std::vector<std::string>& rows);

struct CustomEncodingFile {
  FolderItem file;
  std::string name;  // the file name less its ".enc"
};
// The items of the folder whose name ends in ".enc" exactly (lower case), last item first; none when
// the folder is missing or is not a folder. nullopt, with the reason in *why, when the folder is there
// but cannot be listed.
std::optional<std::vector<CustomEncodingFile>> CustomEncodingFiles(const FolderItem& folder, std::string* why);

}  // namespace ConversionPreview
