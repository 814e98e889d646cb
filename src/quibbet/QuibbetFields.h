// QuibbetFields: walks the fields of a value between separators, or its lines when no separator is
// given.
//
// Fields: a value of n separators holds n + 1 fields (empty ones included, so "a//b/" gives "a", "",
// "b" and ""); an empty or nil value holds none. Lines: CR LF, LF and CR each end a line (CR LF
// counts once); the text after the last line end is a further line, empty when the text ends with a
// line end.
//
// The walk starts before the first field: MoveNext (or NextField) moves onto it. The slider's window
// (Start, After, Length) is the current field without its separator; Count is its ordinal (1 for the
// first field, 0 before it).
#pragma once

#include <cstdint>

#include "quibbet/Quibbet.h"

class QuibbetFields : public QuibbetSlider {
 public:
  QuibbetFields() = default;
  // Lines of data.
  explicit QuibbetFields(Quibbet data) { Data(std::move(data)); }
  // Fields of data between occurrences of separator (an empty separator splits into lines).
  QuibbetFields(Quibbet data, Quibbet separator) : separator_(std::move(separator)) { Data(std::move(data)); }

  const Quibbet& Data() const { return data_; }
  // Sets the data and starts the walk over.
  void Data(Quibbet data);
  const Quibbet& Separator() const { return separator_; }
  void Separator(Quibbet separator);

  // Moves onto the next field; false when there is none (the walk then stays at its end).
  bool MoveNext();
  // Moves onto the next field and answers it; an empty (nil) value when there is none.
  Quibbet NextField();
  // The current field's bytes (nil before the first and after the last field).
  Quibbet Field() const;
  // The current field's ordinal.
  int64_t Count() const { return count_; }
  // Whether the walk has moved past the last field.
  bool AtEnd() const { return done_; }

 private:
  Quibbet separator_;
  int64_t next_ = 1;   // where the next field starts
  int64_t count_ = 0;
  bool done_ = false;
  bool onField_ = false;
};
