/*
 * Sends notes, questions, beeps and problem lines to the installed reporter, or to the
 * standard-error one when none is set, and records them for tests.
 */
#include "platform/Reporter.h"

#include <unistd.h>

#include <cstdio>

namespace {
Reporter* gReporter = nullptr;

StdErrReporter& Fallback() {
  // Built on first use, so it exists whenever CurrentReporter needs it.
  static StdErrReporter r;
  return r;
}

void WriteLine(std::string_view prefix, std::string_view text) {
  std::fwrite(prefix.data(), 1, prefix.size(), stderr);
  std::fwrite(text.data(), 1, text.size(), stderr);
  std::fputc('\n', stderr);
  std::fflush(stderr);
}
}  // namespace

void SetReporter(Reporter* reporter) { gReporter = reporter; }

Reporter& CurrentReporter() { return gReporter ? *gReporter : Fallback(); }

void StdErrReporter::ShowNote(std::string_view text, NoteIcon icon) {
  WriteLine(icon == NoteIcon::Stop ? "Stop: " : icon == NoteIcon::Caution ? "Caution: " : "", text);
}

bool StdErrReporter::AskOKCancel(std::string_view question) {
  WriteLine("Question (answered Cancel): ", question);
  return false;
}

void StdErrReporter::Beep() {
  // The bell goes out only when standard error is a terminal, so redirected output gets no control
  // character.
  if (isatty(STDERR_FILENO)) {
    std::fputc('\a', stderr);
    std::fflush(stderr);
  }
}

void StdErrReporter::LogProblem(std::string_view line) { WriteLine("", line); }

void RecordingReporter::ShowNote(std::string_view text, NoteIcon icon) {
  calls.push_back({Kind::Note, std::string(text), icon});
}

bool RecordingReporter::AskOKCancel(std::string_view question) {
  calls.push_back({Kind::Ask, std::string(question), NoteIcon::Note});
  // Once the queued answers are used up, every question gets defaultAnswer.
  if (answers.empty()) return defaultAnswer;
  bool answer = answers.front();
  answers.pop_front();
  return answer;
}

void RecordingReporter::Beep() { calls.push_back({Kind::Beep, std::string(), NoteIcon::Note}); }

void RecordingReporter::LogProblem(std::string_view line) {
  calls.push_back({Kind::Log, std::string(line), NoteIcon::Note});
}

int RecordingReporter::Count(Kind kind) const {
  int n = 0;
  for (const Call& c : calls) n += c.kind == kind;
  return n;
}

std::vector<std::string> RecordingReporter::Texts(Kind kind) const {
  std::vector<std::string> out;
  for (const Call& c : calls)
    if (c.kind == kind) out.push_back(c.text);
  return out;
}

// Because each scope restores the pointer it saved, nested scopes must end in reverse order of
// creation.
ScopedReporter::ScopedReporter(Reporter& reporter) : previous_(gReporter) { gReporter = &reporter; }

ScopedReporter::~ScopedReporter() { gReporter = previous_; }
