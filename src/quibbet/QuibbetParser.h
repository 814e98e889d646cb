// QuibbetParser: a token-driven parser base. A subclass defines its handlers under names, binds
// tokens (byte strings) to handler names, and Parse finds the tokens in the data and calls the
// handlers.
//
// Dispatch rule of Parse(data, startPos, endPos, context):
//  - scanning runs from startPos up to endPos (kToEnd: the end of the data); at each position the
//    longest bound token is taken; bytes that begin no token are pending text, which starts at
//    startPos;
//  - each token calls its handler with (data, start of pending text, first byte of the token, byte
//    after the token, context);
//  - a result r > 0: the pending text now starts at r and scanning goes on at r, or right after the
//    token when r does not lie after it;
//  - r == 0: the parse fails: context.Error is set to the token's position and Parse answers 0
//    (context.Message stays as the handler left it);
//  - r < 0: Parse stops and answers -r;
//  - when no token is left, Parse answers the start of the pending text.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "quibbet/Quibbet.h"
#include "quibbet/QuibbetDictionary.h"

class QuibbetParser {
 public:
  using Handler = std::function<int64_t(const Quibbet& data, int64_t pendingStart, int64_t tokenStart,
                                        int64_t tokenAfter, QuibbetParser& context)>;

  QuibbetParser() = default;
  QuibbetParser(const QuibbetParser&) = delete;
  QuibbetParser& operator=(const QuibbetParser&) = delete;
  virtual ~QuibbetParser() = default;

  // Binds a token to the handler of that name; binding a token again replaces its handler. An empty
  // token or an unknown name throws std::invalid_argument.
  void TokenHandler(std::string_view token, std::string_view handlerName);
  // The name of the handler bound to the token; empty when none is.
  std::string TokenHandler(std::string_view token) const;

  int64_t Parse(const Quibbet& data, int64_t startPos, int64_t endPos, QuibbetParser& context);

  // Set by a failed parse on the context: a position other than 0.
  int64_t Error = 0;
  // The failure message, set by handlers.
  std::string Message;

  // Lets go of the token table and the handlers.
  virtual void Dispose();

 protected:
  // Makes a handler callable by name; defining a name again replaces it (tokens already bound to
  // that name follow).
  void DefineHandler(std::string_view name, Handler handler);
  // The same for a member function of the subclass.
  template <class P>
  void DefineHandler(std::string_view name,
                     int64_t (P::*method)(const Quibbet&, int64_t, int64_t, int64_t, QuibbetParser&)) {
    P* self = static_cast<P*>(this);
    DefineHandler(name, [self, method](const Quibbet& d, int64_t a, int64_t b, int64_t c, QuibbetParser& ctx) {
      return (self->*method)(d, a, b, c, ctx);
    });
  }

 private:
  struct Slot {
    std::string name;
    Handler handler;
  };
  std::vector<Slot> handlers_;
  QuibbetDictionary<int32_t> tokens_;  // token to index in handlers_
};
