/*
 * Reservation and resizing of large strings, each reserving through QuibbetReserveLarge first.
 */
#include "platform/LargeBuffer.h"

#include "quibbet/QuibbetLargeBuffer.h"

void ReserveLarge(std::string& s, size_t n) { QuibbetReserveLarge(s, n); }

void ResizeLarge(std::string& s, size_t n) {
  ReserveLarge(s, n);
  s.resize(n);
}
