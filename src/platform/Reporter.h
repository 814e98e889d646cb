// How code without windows puts something before the user: a note box, an OK/Cancel question, a beep,
// or a line in the feedback window. The windows install their own reporter; tests install a
// RecordingReporter; without either, everything goes to standard error.
//
// Texts are UTF-8 and are shown as plain text, never interpreted as markup.
#pragma once

#include <deque>
#include <string>
#include <string_view>
#include <vector>

enum class NoteIcon { Note, Caution, Stop };

class Reporter {
 public:
  virtual ~Reporter() = default;
  // A modal box with an OK button; returns when the user has closed it.
  virtual void ShowNote(std::string_view text, NoteIcon icon = NoteIcon::Note) = 0;
  // A modal OK/Cancel box with the question icon and an empty title; true only for OK.
  virtual bool AskOKCancel(std::string_view question) = 0;
  virtual void Beep() = 0;
  // One problem for the feedback window; shows nothing by itself.
  virtual void LogProblem(std::string_view line) = 0;
};

// The reporter in use; the standard-error one when none was set. SetReporter(nullptr) restores that.
// The caller keeps ownership and keeps the reporter alive while it is set.
void SetReporter(Reporter* reporter);
Reporter& CurrentReporter();

// Writes notes and problems to standard error; questions are answered Cancel.
class StdErrReporter : public Reporter {
 public:
  void ShowNote(std::string_view text, NoteIcon icon) override;
  bool AskOKCancel(std::string_view question) override;
  void Beep() override;
  void LogProblem(std::string_view line) override;
};

// Records every call; questions take their answers from `answers` in turn, then `defaultAnswer`.
class RecordingReporter : public Reporter {
 public:
  enum class Kind { Note, Ask, Beep, Log };
  struct Call {
    Kind kind;
    std::string text;  // empty for a beep
    NoteIcon icon = NoteIcon::Note;
    friend bool operator==(const Call&, const Call&) = default;
  };

  std::vector<Call> calls;
  std::deque<bool> answers;
  bool defaultAnswer = false;

  void ShowNote(std::string_view text, NoteIcon icon) override;
  bool AskOKCancel(std::string_view question) override;
  void Beep() override;
  void LogProblem(std::string_view line) override;

  int Count(Kind kind) const;
  // Texts of the calls of one kind, in order.
  std::vector<std::string> Texts(Kind kind) const;
  void Clear() { calls.clear(); }
};

// Installs a reporter for the life of the object, then puts back the one before it.
class ScopedReporter {
 public:
  explicit ScopedReporter(Reporter& reporter);
  ~ScopedReporter();
  ScopedReporter(const ScopedReporter&) = delete;
  ScopedReporter& operator=(const ScopedReporter&) = delete;

 private:
  Reporter* previous_;
};
