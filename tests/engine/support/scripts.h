// Custom encoding scripts shared by the engine and batch tests.
#pragma once

#include <string>

namespace engine_test {

// A script that maps the 52 ASCII letters to themselves and nothing else.
inline std::string LettersOnlyScript() {
  std::string script = "// ASCII letters only\n";
  for (char c = 'a'; c <= 'z'; ++c)
    for (char letter : {c, static_cast<char>(c - 'a' + 'A')}) script += std::string{letter, '=', letter, '\n'};
  return script;
}

}  // namespace engine_test
