/*
 * Implements the byte-level operations of Quibbet on its std::string bytes_, together with a
 * whole-file reader and working-directory helpers. Every slice ends in Mid, which clips start and
 * length to the data, so Left, Right, RevMid, Range and Trim cannot fail and answer present values
 * that keep the source's tags. The forward searches that take a finish bound share Span for their
 * clipping. Positions passed in and answered are 1-based, and 0 means not found.
 */
#include "quibbet/Quibbet.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>
#include <exception>

#include "quibbet/FastString.h"
#include "quibbet/QuibbetByteMap.h"
#include "quibbet/QuibbetCharSet.h"

namespace {

// Only A–Z are folded to a–z; bytes of 128 and above stay as they are, so lexical comparison never
// matches non-ASCII letters across case.
inline uint8_t FoldASCII(uint8_t b) { return (b >= 'A' && b <= 'Z') ? static_cast<uint8_t>(b + 32) : b; }

bool BytesEqual(const uint8_t* a, const uint8_t* b, size_t n, bool lexical) {
  if (!lexical) return std::memcmp(a, b, n) == 0;
  for (size_t i = 0; i < n; ++i)
    if (FoldASCII(a[i]) != FoldASCII(b[i])) return false;
  return true;
}

}  // namespace

Quibbet::Quibbet(std::string bytes, int utf, bool bigEndian)
    : bytes_(std::move(bytes)), nil_(false), utf_(static_cast<int8_t>(utf)), bigEndian_(bigEndian) {}

Quibbet::Quibbet(std::string_view bytes, int utf, bool bigEndian)
    : bytes_(bytes), nil_(false), utf_(static_cast<int8_t>(utf)), bigEndian_(bigEndian) {}

// nil_ keeps its in-class default of true, so a null pointer gives a nil value and only non-null
// text (even "") gives a present one.
Quibbet::Quibbet(const char* text, int utf, bool bigEndian) : utf_(static_cast<int8_t>(utf)), bigEndian_(bigEndian) {
  if (text) {
    bytes_ = text;
    nil_ = false;
  }
}

Quibbet::Quibbet(const uint8_t* bytes, size_t n, int utf, bool bigEndian)
    : bytes_(reinterpret_cast<const char*>(bytes), n), nil_(false), utf_(static_cast<int8_t>(utf)),
      bigEndian_(bigEndian) {}

Quibbet Quibbet::ChrB(uint8_t byte) { return Quibbet(std::string(1, static_cast<char>(byte))); }

Quibbet Quibbet::Chr(uint32_t c) {
  FastString f;
  f.AppendUTF8(c);
  return f.TakeQuibbet();
}

// Callable only on an rvalue; the value is marked nil before its bytes are moved out, so the
// moved-from value reads as missing rather than as an empty one.
std::string Quibbet::TakeString() && {
  nil_ = true;
  return std::move(bytes_);
}

Quibbet Quibbet::WithTags(int utf, bool bigEndian) const {
  Quibbet q = *this;
  q.SetTags(utf, bigEndian);
  return q;
}

int Quibbet::ByteValue(int64_t pos) const {
  if (pos < 1 || pos > Length()) return -1;
  return Bytes()[pos - 1];
}

Quibbet Quibbet::Mid(int64_t start, int64_t length) const {
  if (start < 1) {
    // A start before 1 shortens the length by the bytes that lie before the data: Mid(-1, 5)
    // becomes Mid(1, 3). kToEnd is left alone so it still means "to the end".
    if (length != kToEnd) length += start - 1;
    start = 1;
  }
  int64_t n = Length();
  // The empty result is present and carries this value's tags.
  if (start > n || length <= 0) return Quibbet(std::string(), utf_, bigEndian_);
  int64_t avail = n - start + 1;
  // Example: with 10 bytes, Mid(8, 5) has avail 3 and answers bytes 8..10.
  if (length == kToEnd || length > avail) length = avail;
  return Quibbet(std::string_view(bytes_).substr(static_cast<size_t>(start - 1), static_cast<size_t>(length)),
                 utf_, bigEndian_);
}

Quibbet Quibbet::Left(int64_t n) const { return Mid(1, n); }

Quibbet Quibbet::Right(int64_t n) const {
  // Mid(Length() + 1, 0) gives an empty, present slice with the same tags.
  if (n <= 0) return Mid(Length() + 1, 0);
  if (n >= Length()) return Mid(1);
  return Mid(Length() - n + 1);
}

Quibbet Quibbet::RevMid(int64_t n) const {
  if (n <= 0) return Mid(1);
  // When n is at least Length(), the length is 0 or less and Mid answers an empty value.
  return Mid(1, Length() - n);
}

Quibbet Quibbet::Range(int64_t start, int64_t after) const {
  if (start < 1) start = 1;
  // after is exclusive: Range(3, 7) is Mid(3, 4), bytes 3..6; an after at or before start gives an
  // empty slice.
  if (after == kToEnd || after > Length() + 1) after = Length() + 1;
  return Mid(start, after - start);
}

Quibbet Quibbet::Trim() const {
  int64_t a = 0, b = Length();
  const uint8_t* p = Bytes();
  while (a < b && IsWhite(p[a])) ++a;
  while (b > a && IsWhite(p[b - 1])) --b;
  // Example: "  ab " gives a = 2 and b = 4, so Mid(3, 2) is "ab"; with all white space a meets b
  // and the slice is empty.
  return Mid(a + 1, b - a);
}

Quibbet Quibbet::MapBytes(const QuibbetByteMap& map) const {
  Quibbet q = *this;
  // The map is applied to the copy, so this value is unchanged; an empty value is skipped.
  if (!q.bytes_.empty()) map.Apply(reinterpret_cast<uint8_t*>(q.bytes_.data()), q.bytes_.size());
  return q;
}

namespace {

// The searched span [from, to) as 0-based offsets, or false when empty.
bool Span(int64_t length, int64_t start, int64_t finish, int64_t& from, int64_t& to) {
  // A 1-based inclusive finish equals a 0-based exclusive end: Span(10, 3, 5) gives from 2 and to
  // 5, covering positions 3..5.
  if (start < 1) start = 1;
  if (finish == Quibbet::kToEnd || finish > length) finish = length;
  from = start - 1;
  to = finish;
  return from < to;
}

}  // namespace

int64_t Quibbet::InStr(int64_t start, const Quibbet& find, bool lexical) const {
  int64_t m = find.Length();
  if (m == 0) return 0;
  if (start < 1) start = 1;
  int64_t n = Length();
  // Answers 0 when find cannot fit between start and the end, before any byte is compared.
  if (start - 1 + m > n) return 0;
  if (!lexical) {
    size_t hit = bytes_.find(find.bytes_, static_cast<size_t>(start - 1));
    return hit == std::string::npos ? 0 : static_cast<int64_t>(hit) + 1;
  }
  const uint8_t* p = Bytes();
  const uint8_t* f = find.Bytes();
  // In lexical mode each candidate position is tested on its folded first byte before the
  // remaining m − 1 bytes are compared.
  uint8_t first = FoldASCII(f[0]);
  for (int64_t i = start - 1; i + m <= n; ++i)
    if (FoldASCII(p[i]) == first && BytesEqual(p + i + 1, f + 1, static_cast<size_t>(m - 1), true)) return i + 1;
  return 0;
}

int64_t Quibbet::InByte(int64_t start, uint8_t byte, int64_t finish) const {
  int64_t from, to;
  if (!Span(Length(), start, finish, from, to)) return 0;
  const void* hit = std::memchr(Bytes() + from, byte, static_cast<size_t>(to - from));
  return hit ? static_cast<const uint8_t*>(hit) - Bytes() + 1 : 0;
}

int64_t Quibbet::InRevByte(uint8_t byte, int64_t start) const {
  // memrchr scans the first start bytes backwards. A start of 0 or below, or an empty value,
  // answers 0.
  if (start == kToEnd || start > Length()) start = Length();
  if (start < 1) return 0;
  const void* hit = memrchr(Bytes(), byte, static_cast<size_t>(start));
  return hit ? static_cast<const uint8_t*>(hit) - Bytes() + 1 : 0;
}

int64_t Quibbet::InCharSet(int64_t start, const QuibbetCharSet& set, int64_t finish) const {
  int64_t from, to;
  if (!Span(Length(), start, finish, from, to)) return 0;
  const uint8_t* p = Bytes();
  for (int64_t i = from; i < to; ++i)
    if (set.HasChar(p[i])) return i + 1;
  return 0;
}

int64_t Quibbet::OutCharSet(int64_t start, const QuibbetCharSet& set, int64_t finish) const {
  int64_t from, to;
  if (!Span(Length(), start, finish, from, to)) return 0;
  const uint8_t* p = Bytes();
  for (int64_t i = from; i < to; ++i)
    if (!set.HasChar(p[i])) return i + 1;
  return 0;
}

int64_t Quibbet::OutWhite(int64_t start, int64_t finish) const {
  int64_t from, to;
  if (!Span(Length(), start, finish, from, to)) return 0;
  const uint8_t* p = Bytes();
  for (int64_t i = from; i < to; ++i)
    if (!IsWhite(p[i])) return i + 1;
  return 0;
}

bool Quibbet::Equals(const Quibbet& other, bool lexical) const {
  // Lengths are compared first, so BytesEqual never reads past the shorter value.
  return Length() == other.Length() && BytesEqual(Bytes(), other.Bytes(), bytes_.size(), lexical);
}

bool Quibbet::MidEquals(int64_t start, const Quibbet& other, bool lexical) const {
  // The window must lie wholly inside this value; otherwise the answer is false.
  if (start < 1 || start - 1 + other.Length() > Length()) return false;
  return BytesEqual(Bytes() + start - 1, other.Bytes(), other.bytes_.size(), lexical);
}

int64_t Quibbet::TextInteger(int64_t start, int64_t finish) const {
  int64_t from, to;
  if (!Span(Length(), start, finish, from, to)) return 0;
  const uint8_t* p = Bytes();
  while (from < to && IsWhite(p[from])) ++from;
  bool negative = false;
  if (from < to && (p[from] == '-' || p[from] == '+')) negative = p[from++] == '-';
  uint64_t v = 0;
  // A negative number may reach a magnitude of INT64_MAX + 1, so that INT64_MIN can be read.
  const uint64_t limit = negative ? uint64_t{INT64_MAX} + 1 : uint64_t{INT64_MAX};
  for (; from < to && p[from] >= '0' && p[from] <= '9'; ++from) {
    unsigned d = p[from] - '0';
    v = v > (limit - d) / 10 ? limit : v * 10 + d;  // clamps, and reads on over the digits
  }
  // Example: "-9223372036854775808" leaves v at 2^63; negating that as int64_t would overflow, so
  // the answer is INT64_MIN directly.
  if (negative) return v == uint64_t{INT64_MAX} + 1 ? INT64_MIN : -static_cast<int64_t>(v);
  return static_cast<int64_t>(v);
}

int64_t Quibbet::HexInteger(int64_t start, int64_t finish) const {
  int64_t from, to;
  if (!Span(Length(), start, finish, from, to)) return 0;
  const uint8_t* p = Bytes();
  while (from < to && IsWhite(p[from])) ++from;
  uint64_t v = 0;
  for (int d; from < to && (d = HexDigitValue(p[from])) >= 0; ++from) {
    uint64_t digit = static_cast<uint64_t>(d);
    // No sign is read, and values clamp at INT64_MAX, so "FFFFFFFFFFFFFFFFF" gives INT64_MAX.
    v = v > (uint64_t{INT64_MAX} - digit) / 16 ? uint64_t{INT64_MAX} : v * 16 + digit;
  }
  return static_cast<int64_t>(v);
}

Quibbet operator+(const Quibbet& a, const Quibbet& b) {
  std::string s;
  s.reserve(a.bytes_.size() + b.bytes_.size());
  s += a.bytes_;
  s += b.bytes_;
  return Quibbet(std::move(s), a.utf_, a.bigEndian_);
}

Quibbet QuibbetOfFile(std::string_view posixPath, int* error) {
  // On failure *error gets errno, with EIO standing in when errno is 0, and the answer is nil.
  auto fail = [&](int e) {
    if (error) *error = e ? e : EIO;
    return Quibbet();
  };
  if (error) *error = 0;
  std::string path(posixPath);
  // Without O_NONBLOCK, opening a named pipe waits for a writer, for ever if none comes; a regular
  // file reads the same either way.
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return fail(errno);
  struct stat st {};
  if (::fstat(fd, &st) != 0) {
    int e = errno;
    ::close(fd);
    return fail(e);
  }
  // Only regular files are read. A directory gives EISDIR and every other kind gives EINVAL, and
  // the descriptor is closed first.
  if (!S_ISREG(st.st_mode)) {
    ::close(fd);
    return fail(S_ISDIR(st.st_mode) ? EISDIR : EINVAL);
  }
  std::string bytes;
  try {
    // The buffer is sized to what fstat reported, so a file that does not change is read straight
    // into place.
    bytes.resize(static_cast<size_t>(st.st_size));
  } catch (const std::exception&) {
    ::close(fd);
    return fail(EFBIG);  // too large to hold: refused, never cut short
  }
  size_t got = 0;
  char extra[65536];
  for (;;) {
    // Past the size fstat gave, the file may still have grown: read on until the end.
    bool inPlace = got < bytes.size();
    // The presized area is filled first; after that, reads go through the 64 KiB stack buffer and
    // are appended.
    ssize_t r = inPlace ? ::read(fd, bytes.data() + got, bytes.size() - got) : ::read(fd, extra, sizeof extra);
    if (r < 0) {
      if (errno == EINTR) continue;
      int e = errno;
      ::close(fd);
      return fail(e);
    }
    if (r == 0) break;
    if (!inPlace) {
      try {
        bytes.append(extra, static_cast<size_t>(r));
      } catch (const std::exception&) {
        ::close(fd);
        return fail(EFBIG);
      }
    }
    got += static_cast<size_t>(r);
  }
  ::close(fd);
  // This trims the buffer when the file ended before the size fstat gave.
  bytes.resize(got);
  return Quibbet(std::move(bytes));
}

Quibbet GetCWD() {
  // When getcwd answers ERANGE, the buffer doubles and the call is tried again; any other error
  // gives nil.
  std::string buf(4096, '\0');
  for (;;) {
    if (::getcwd(buf.data(), buf.size())) {
      // The buffer is cut at the terminating NUL that getcwd wrote.
      buf.resize(std::strlen(buf.c_str()));
      return Quibbet(std::move(buf));
    }
    if (errno != ERANGE) return Quibbet();
    buf.resize(buf.size() * 2);
  }
}

bool chdir(const Quibbet& path) {
  if (path.Length() == 0) return false;
  std::string p(path.View());
  // A path with an embedded NUL is refused, because c_str() would cut it short there.
  if (p.find('\0') != std::string::npos) return false;
  return ::chdir(p.c_str()) == 0;
}
