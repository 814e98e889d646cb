#pragma once
// A debug sink that does nothing; calls to it mark places worth a trace while debugging.

namespace Logger {
template <class T>
inline void DebugMsg(const T&) {}
}  // namespace Logger
