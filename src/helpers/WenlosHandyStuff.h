// General helpers without windows: whole-file reading and safe writing, POSIX paths, recursive
// delete, message boxes and assertions. The clipboard pair lives with the windows; what text it may
// take is decided here.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/FolderItem.h"
#include "platform/OpenFolder.h"
#include "platform/String.h"

class Quibbet;

namespace WenlosHandyStuff {

// --- File data ---

// The first `count` bytes of the file (all of it for -1), tagged UTF-8 and not converted. nullopt when
// the file cannot be opened or read, is too large, or is not a regular file: empty and unreadable are
// told apart. *whyNot receives the reason.
std::optional<String> Data(const FolderItem& f, int64_t count, std::string* whyNot = nullptr);

// Writes the text's bytes as the whole file, safely: a fresh temporary file beside it takes the data,
// is flushed to disk and then renamed over the target in one step, keeping the target's permission
// bits. A target that is a symbolic link has the file it points to replaced. On failure the target is
// untouched, no temporary file is left, false is returned and *whyNot tells why.
bool Data(const FolderItem& f, std::string_view fileType, const String& text, std::string* whyNot = nullptr);

// --- Clipboard text ---

// The text as the clipboard would hold it, in UTF-8: its bytes read by their tag (untagged bytes as
// UTF-8). nullopt when that text is not what the bytes say: bytes not valid in their Unicode form, bytes
// a legacy set does not define, an encoding the platform cannot read.
std::optional<String> ClipboardText(const String& text);

// --- Paths ---

// The set-up behind the path functions (home path, boot volume); later calls do nothing.
void InitWenlosHandyStuff();

// The POSIX path of the user's home folder, empty when there is none.
const std::string& PathToHome();

// The item for a POSIX path ("file://" removed, "~/" the home folder, relative to the working
// directory otherwise); nullopt when a folder on the way is missing or is a file, and for "~/..."
// when there is no home folder.
std::optional<FolderItem> UnixPath(std::string_view path);
// The path without a leading "file://" (its first seven bytes, compared ignoring case); escapes stay.
std::string_view WithoutFileScheme(std::string_view path);
// The POSIX path of the item (level 0), of its folder (level 1) and so on; the root gives "".
std::string UnixPath(const FolderItem& f, int32_t level);
// The absolute path for a path as UnixPath(path) takes it.
std::string UnixPathJoin(std::string_view path);
// Walks the path from the root: nullopt when a folder on the way is missing (with create false) or is
// a file; folders on the way are created with create true. The last component need not exist.
// The path is taken as absolute (its first byte, the "/", is dropped).
std::optional<FolderItem> DumbPath(std::string_view path, bool create);
// The volume for the path (on Linux always the root) and the path left to walk from it.
FolderItem DiskForPath(std::string& path);
// The working directory; when it cannot be read, the program's folder becomes the working directory.
std::string CurrPath();
void DefaultCurrPath();

// The part of the name after its last dot, empty when it has none.
String Extension(const Quibbet& name);

// Deletes the item and, for a folder, everything in it, never following a symbolic link (a link is
// removed, its target stays). Goes on past entries it cannot delete; true when nothing stayed. The
// root and the user's home folder, however their paths are spelled, and a path with a "." or ".."
// component only beep and delete nothing (false). nullopt does nothing.
bool UltraDelete(const std::optional<FolderItem>& f);
// UltraDelete of the entry of that name in the open folder, with the same guard; where something stayed,
// *why names the first entry that did (relative to the folder) and the reason.
bool UltraDelete(const OpenFolder& folder, const std::string& name, std::string* why = nullptr);
// The deletion itself, without the guard; it too refuses a path with a "." or ".." component.
bool UltraDeleteSub(const FolderItem& f);

// --- Message boxes and assertions (through the current Reporter) ---

// Beep, then a note box with TrimForMsgBox of the message.
void BeepBox(const Quibbet& message);
// BeepBox of "Internal Error:", two line endings and the message.
void ErrorBox(const String& message);
// When the condition is false (or the value empty): beep, then ErrorBox of the message.
void Assert(bool condition, const String& message);
void Assert(const String& value, const String& message);
// Beep, then an OK/Cancel question showing TrimForMsgBox of the question; true for OK.
bool Ask(const String& question);

// The text cut for a message box: at the end of its 31st line or after 2048 bytes, whichever comes
// first, followed by "..."; the result is tagged UTF-8. The lvalue form also re-tags the caller's value.
Quibbet TrimForMsgBox(Quibbet& text);
Quibbet TrimForMsgBox(const Quibbet& text);

}  // namespace WenlosHandyStuff
