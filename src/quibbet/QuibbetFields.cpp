/*
 * Walks data_ field by field: next_ holds the 1-based start of the following field, and each
 * MoveNext sets start_ and after_ to the current field, which Field reads through data_.Range.
 */
#include "quibbet/QuibbetFields.h"

void QuibbetFields::Data(Quibbet data) {
  SetData(std::move(data));
  next_ = 1;
  count_ = 0;
  done_ = false;
  onField_ = false;
}

void QuibbetFields::Separator(Quibbet separator) {
  separator_ = std::move(separator);
  Data(std::move(data_));
}

bool QuibbetFields::MoveNext() {
  const int64_t len = data_.Length();
  if (done_ || len == 0 || next_ > len + 1) {
    done_ = true;
    onField_ = false;
    start_ = after_ = len + 1;
    return false;
  }
  const int64_t s = next_;
  int64_t after = len + 1;
  // Assumes no separator follows, so the next call ends the walk: "a/" split on "/" gives "a",
  // then an empty field at 3, then stops at next_ 4 > len + 1.
  next_ = len + 2;
  if (separator_.Length() > 0) {
    int64_t hit = data_.InStr(s, separator_);
    if (hit > 0) {
      after = hit;
      next_ = hit + separator_.Length();
    }
  } else {
    const uint8_t* b = data_.Bytes();
    for (int64_t i = s - 1; i < len; ++i) {
      if (b[i] == '\n' || b[i] == '\r') {
        after = i + 1;
        // i is 0-based, so i + 2 is the 1-based byte after a lone break; CR LF skips one more.
        next_ = (b[i] == '\r' && i + 1 < len && b[i + 1] == '\n') ? i + 3 : i + 2;
        break;
      }
    }
  }
  start_ = s;
  after_ = after;
  ++count_;
  onField_ = true;
  return true;
}

Quibbet QuibbetFields::NextField() { return MoveNext() ? Field() : Quibbet(); }

Quibbet QuibbetFields::Field() const { return onField_ ? data_.Range(start_, after_) : Quibbet(); }
