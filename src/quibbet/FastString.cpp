/*
 * An append buffer with two modes. A plain buffer keeps every byte in buf_ until ToQuibbet or
 * TakeQuibbet. A stream made by StreamOut holds only about kStreamChunk bytes: Drain writes them
 * to fd_ and adds their count to written_, so Length still counts everything appended. A failed
 * open, write, sync or close sets streamFailed_ and error_, which Flush and Close report. The
 * destructor and move assignment call Close, so a stream's file is always flushed and closed.
 */
#include "quibbet/FastString.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <string>

FastString::FastString(int64_t reserve) {
  if (reserve > 0) buf_.reserve(static_cast<size_t>(reserve));
}

// TakeFrom leaves the source as an empty plain buffer, so its destructor's Close does nothing.
FastString::FastString(FastString&& other) noexcept { TakeFrom(other); }

FastString& FastString::operator=(FastString&& other) noexcept {
  if (this != &other) {
    // This object's own stream is flushed and closed first, so its file descriptor does not leak.
    Close();
    TakeFrom(other);
  }
  return *this;
}

void FastString::TakeFrom(FastString& other) noexcept {
  buf_ = std::move(other.buf_);
  fd_ = other.fd_;
  stream_ = other.stream_;
  written_ = other.written_;
  streamFailed_ = other.streamFailed_;
  error_ = other.error_;
  // A moved-from std::string has unspecified contents, so it is cleared explicitly.
  other.buf_.clear();
  other.fd_ = -1;
  other.stream_ = false;
  other.written_ = 0;
  other.streamFailed_ = false;
  other.error_ = 0;
}

FastString::~FastString() { Close(); }

FastString FastString::StreamOut(std::string_view posixPath, bool erase) {
  FastString f;
  f.stream_ = true;
  std::string path(posixPath);
  int flags = O_WRONLY | O_CREAT | O_CLOEXEC | (erase ? O_TRUNC : O_APPEND);
  // c_str would cut a path with an embedded NUL short, so such a path is not opened and is
  // reported as EINVAL.
  f.fd_ = path.find('\0') == std::string::npos ? ::open(path.c_str(), flags, 0666) : -1;
  if (f.fd_ < 0) {
    f.streamFailed_ = true;
    f.error_ = path.find('\0') == std::string::npos ? errno : EINVAL;
  } else {
    f.buf_.reserve(kStreamChunk * 2);
  }
  return f;
}

void FastString::AppendData(std::string_view bytes) {
  // Example: with 60000 bytes buffered, appending 10000 gives 70000, which is over 65536. The
  // 60000 are drained and the 10000 are then buffered. A piece of a whole chunk or more is written
  // straight through.
  if (stream_ && buf_.size() + bytes.size() > kStreamChunk) {
    Drain();
    if (bytes.size() >= kStreamChunk) {
      buf_.assign(bytes);
      Drain();
      return;
    }
  }
  buf_.append(bytes);
}

void FastString::AppendSection(const Quibbet& src, int64_t start, int64_t length) {
  if (start < 1) {
    // Start is 1-based. Start -2 with length 5 becomes start 1 with length 2, because only
    // positions 1 and 2 of the requested range exist.
    if (length != Quibbet::kToEnd) length += start - 1;
    start = 1;
  }
  int64_t n = src.Length();
  if (start > n || length <= 0) return;
  int64_t avail = n - start + 1;
  if (length == Quibbet::kToEnd || length > avail) length = avail;
  AppendData(src.View().substr(static_cast<size_t>(start - 1), static_cast<size_t>(length)));
}

void FastString::AppendHex(int64_t value, int minDigits) {
  static const char kDigits[] = "0123456789ABCDEF";
  char s[16];
  int n = 0;
  // A negative value read as unsigned gives its 64-bit two's complement, so -1 prints as sixteen
  // F's, which is exactly what s holds.
  uint64_t v = static_cast<uint64_t>(value);
  do {
    s[15 - n++] = kDigits[v & 15];
    v >>= 4;
  } while (v);
  for (int i = n; i < minDigits; ++i) AppendByte('0');
  AppendData(std::string_view(s + 16 - n, static_cast<size_t>(n)));
}

void FastString::AppendIntegerAsText(int64_t value, int minDigits) {
  char s[20];
  int n = 0;
  // Subtracting in unsigned avoids overflow for INT64_MIN, whose 19 digits fit in s.
  uint64_t v = value < 0 ? 0 - static_cast<uint64_t>(value) : static_cast<uint64_t>(value);
  do {
    s[19 - n++] = static_cast<char>('0' + v % 10);
    v /= 10;
  } while (v);
  if (value < 0) AppendByte('-');
  for (int i = n; i < minDigits; ++i) AppendByte('0');
  AppendData(std::string_view(s + 20 - n, static_cast<size_t>(n)));
}

void FastString::SetSize(int64_t size) {
  // A stream keeps its buffer bounded, so reserving room there would be pointless.
  if (size > 0 && !stream_) buf_.reserve(static_cast<size_t>(size));
}

Quibbet FastString::TakeQuibbet(int utf, bool bigEndian) {
  Quibbet q(std::move(buf_), utf, bigEndian);
  buf_.clear();
  return q;
}

void FastString::Drain() {
  if (!stream_) return;
  if (fd_ < 0) {
    // A failed or closed stream drops what it cannot write rather than growing without bound.
    if (!buf_.empty() && !streamFailed_) {
      streamFailed_ = true;
      error_ = EBADF;
    }
    // Dropped bytes are still added to written_, so Length keeps counting every byte appended.
    written_ += static_cast<int64_t>(buf_.size());
    buf_.clear();
    return;
  }
  const char* p = buf_.data();
  size_t left = buf_.size();
  // A loop is needed because write may accept only part of the buffer; EINTR is retried.
  while (left > 0) {
    ssize_t w = ::write(fd_, p, left);
    if (w < 0) {
      if (errno == EINTR) continue;
      error_ = errno;
      streamFailed_ = true;
      ::close(fd_);
      fd_ = -1;
      break;
    }
    p += w;
    left -= static_cast<size_t>(w);
  }
  written_ += static_cast<int64_t>(buf_.size());
  buf_.clear();
}

bool FastString::Flush() {
  if (!stream_) return true;
  Drain();
  return !streamFailed_;
}

bool FastString::Close() {
  if (!stream_) return true;
  Drain();
  if (fd_ >= 0) {
    // POSIX fsync gives EINVAL for files that cannot be synced, so that and EROFS are not treated
    // as failures.
    if (::fsync(fd_) != 0 && errno != EINVAL && errno != EROFS) {
      error_ = errno;
      streamFailed_ = true;
    }
    // A close error is recorded only when nothing failed before, so the earlier errno is kept.
    if (::close(fd_) != 0 && !streamFailed_) {
      error_ = errno;
      streamFailed_ = true;
    }
    fd_ = -1;
  }
  return !streamFailed_;
}
