// FastString: an append buffer that yields a Quibbet, or streams to a file (StreamOut).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "quibbet/Quibbet.h"

class FastString {
 public:
  FastString() = default;
  // A buffer with room for `reserve` bytes.
  explicit FastString(int64_t reserve);
  FastString(FastString&& other) noexcept;
  FastString& operator=(FastString&& other) noexcept;
  FastString(const FastString&) = delete;
  FastString& operator=(const FastString&) = delete;
  // A streaming buffer flushes what is left and closes its file.
  ~FastString();

  // A buffer that writes to the file at posixPath: with erase, the file is created or truncated;
  // without, bytes are added at its end. Failed() tells when the file could not be opened.
  static FastString StreamOut(std::string_view posixPath, bool erase);

  void AppendByte(uint8_t b) {
    buf_.push_back(static_cast<char>(b));
    if (stream_ && buf_.size() >= kStreamChunk) Drain();
  }
  void AppendData(std::string_view bytes);
  void AppendData(const Quibbet& q) { AppendData(q.View()); }
  void AppendData(const char* text) { AppendData(std::string_view(text)); }
  void AppendData(const std::string& bytes) { AppendData(std::string_view(bytes)); }
  // `length` bytes of src from start (clipped like Quibbet::Mid).
  void AppendSection(const Quibbet& src, int64_t start, int64_t length);
  // The UTF-8 bytes of a code point (3-byte form for surrogates; nothing above 0x10FFFF).
  void AppendUTF8(uint32_t codePoint);
  // Upper-case hexadecimal, at least minDigits digits (zero-padded); negative values as two's
  // complement of 64 bits.
  void AppendHex(int64_t value, int minDigits = 1);
  // Decimal with a leading '-' for negatives; the digits zero-padded to at least minDigits.
  void AppendIntegerAsText(int64_t value, int minDigits = 1);

  // Bytes held (for a stream: appended in all, written or not).
  int64_t Length() const { return written_ + static_cast<int64_t>(buf_.size()); }
  // Reserves room for `size` bytes in all.
  void SetSize(int64_t size);
  void Clear() { buf_.clear(); }

  // The contents as a value with the given tags (the buffer keeps them).
  Quibbet ToQuibbet(int utf = 8, bool bigEndian = true) const { return Quibbet(buf_, utf, bigEndian); }
  // The contents handed over; the buffer is left empty.
  Quibbet TakeQuibbet(int utf = 8, bool bigEndian = true);
  std::string_view View() const { return buf_; }

  // Streaming: writes the buffered bytes. False when this or an earlier write failed (or the file
  // never opened); a plain buffer answers true.
  bool Flush();
  // Flushes, syncs the data to disk and closes the file; false on any failure so far.
  bool Close();
  bool IsStream() const { return stream_; }
  bool Failed() const { return streamFailed_; }
  // errno of the first failure, 0 when none.
  int Error() const { return error_; }

 private:
  static constexpr size_t kStreamChunk = 1 << 16;
  void Drain();
  void TakeFrom(FastString& other) noexcept;

  std::string buf_;
  int fd_ = -1;
  int64_t written_ = 0;
  bool stream_ = false;
  bool streamFailed_ = false;
  int error_ = 0;
};

// Module function: a FastString writing to the file (FastString::StreamOut).
inline FastString StreamOut(std::string_view posixPath, bool erase) { return FastString::StreamOut(posixPath, erase); }
