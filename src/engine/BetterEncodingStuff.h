// The registry of encodings: the ordered list of entries the program offers, with separators (nullptr)
// between groups, filled once by the settings window, and the lookups through which everything else
// finds an entry.
//
// Indices run from 0; Count() answers the HIGHEST index (-1 when empty), so walk 0 to Count()
// inclusive. Every lookup scans from the highest index down, so among equal candidates the entry added
// last wins.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "engine/BetterEncoding.h"
#include "platform/String.h"
#include "platform/TextEncoding.h"

class Quibbet;

namespace BetterEncodingStuff {

// The list itself, in display order; a nullptr element is a separator.
const std::vector<BetterEncodingPtr>& encs();

// --- Building ---
// Appends the entry when it can be converted and records its internet name; otherwise drops it.
void Add(const BetterEncodingPtr& entry);
// The platform encoding with that base number (variant 0, format 0), under the display name.
void Add(const String& displayName, int32_t base);
// A new entry for the encoding under the display name; a nil encoding adds nothing.
void Add(const TextEncoding* encoding, const String& displayName);
// A new UTF entry.
void Add(int32_t utf, bool bigEndian);
// Appends a separator.
void AddSep();

// --- Reading ---
// The element at the index (0 to Count()), nullptr for a separator.
BetterEncodingPtr Item(int32_t index);
// The highest index: -1 when the list is empty.
int32_t Count();

// --- Lookups: the highest matching index or its entry; -1 or nullptr when nothing matches ---
int32_t IndexOf(const BetterEncodingPtr& entry);                // Equals
int32_t IndexOf(const TextEncoding* encoding);                  // an entry made from the encoding Equals it
int32_t IndexOf(const String& name);                            // Name, ignoring letter case
int32_t IndexOfBase(int32_t base);                              // BaseEquals
BetterEncodingPtr Get(const String& name);
BetterEncodingPtr Get(const TextEncoding* encoding);
BetterEncodingPtr Get(int32_t utf, bool bigEndian);

// The registry's UTF-8 entry; kept for the rest of the run once one is found.
BetterEncodingPtr UTF8();
// The entry recorded under the internet name (compared lower-cased); nullptr when none.
BetterEncodingPtr GetNetName(const String& name);
// The platform's default encoding, Mac Roman when it gives none.
const TextEncoding* SystemDefault();

// "UTF-8", "UTF-16", "UTF-16-LE", "UTF-32" or "UTF-32-LE" from the data's tags; empty when untagged.
String EncodingName(const Quibbet& data);
// The registry entry of the data's UTF form and byte order; nullptr for untagged data.
BetterEncodingPtr BetterEncoding(const Quibbet& data);

// "UTF-8", "UTF-16", "UTF-16-LE", "UTF-32" or "UTF-32-LE" for a form and byte order; empty otherwise.
String UTFFormName(int32_t utf, bool bigEndian);

// Display names are equal ignoring letter case (both UTF-8).
bool SameName(const String& a, std::string_view b);
bool SameName(std::string_view a, std::string_view b);

// Lets go of the list and everything built with it (at the end of the run, and between tests).
void Release();

}  // namespace BetterEncodingStuff
