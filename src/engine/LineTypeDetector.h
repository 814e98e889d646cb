// Tells which line ending a text uses, by scanning it for the three line-ending tokens.
#pragma once

#include <cstdint>

#include "quibbet/Quibbet.h"
#include "quibbet/QuibbetScanner.h"

class LineTypeDetector : public QuibbetScanner<Quibbet> {
 public:
  // Results of Detect.
  static constexpr int32_t kNone = 0;
  static constexpr int32_t kLF = 1;
  static constexpr int32_t kCR = 2;
  static constexpr int32_t kCRLF = 3;
  static constexpr int32_t kMixed = -1;

  // A scanner whose dictionary holds CR, LF and CR LF.
  LineTypeDetector();

  // 0 no line end, 1 LF, 2 CR, 3 CR LF, -1 mixed. The scanner holds no data afterwards.
  int32_t Detect(Quibbet data);

 private:
  int32_t DetectSub();
};
