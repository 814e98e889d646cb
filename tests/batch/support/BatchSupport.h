// Shared by the batch tests: a temporary tree to collect from, the reporter recording what the run
// logged, and the converters the tests run.
#pragma once

#include <fcntl.h>
#include <grp.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <functional>
#include <initializer_list>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "batch/core/BatchFiles.h"
#include "engine/BetterConverter.h"
#include "engine/BetterEncodingStuff.h"
#include "platform/Reporter.h"
#include "platform/support/TempFolder.h"
#include "engine/support/registry_fill.h"

namespace batch_test {

// A temporary folder and a recorder installed for the test's lifetime.
struct BatchFixture {
  TempFolder tmp;
  RecordingReporter rec;
  ScopedReporter installed{rec};
  BatchFiles files;

  BatchFixture() { files.CollectTypes(String(BatchFiles::kDefaultTypes)); }

  // Adds each path as named explicitly.
  void ListAll(std::initializer_list<std::string> paths) {
    for (const std::string& p : paths) Add(p, true);
  }
  // A progress callback that counts its calls in steps.
  int steps = 0;
  std::function<void()> Step() {
    return [this] { ++steps; };
  }

  // Writes the file, making the folders on its way.
  std::string Put(const std::string& relative, const std::string& bytes) {
    std::filesystem::create_directories(std::filesystem::path(tmp / relative).parent_path());
    return tmp.Write(relative, bytes);
  }

  std::vector<std::string> Logged() const { return rec.Texts(RecordingReporter::Kind::Log); }
  int Beeps() const { return rec.Count(RecordingReporter::Kind::Beep); }
  // The listed paths in list order.
  std::vector<std::string> Listed() const {
    std::vector<std::string> out;
    for (int64_t i = 0; i < files.Count(); ++i) out.push_back(files.File(i).Path());
    return out;
  }
  // Adds a file or folder as the window's dialogs do.
  void Add(const std::string& path, bool isExplicit, bool sub = false) {
    files.GotNewFile(FolderItem(path), 0, isExplicit, sub);
  }
};

// The entry of the built-in registry (filled on first use) with that display name, the platform's name
// in parentheses left out ("Mac Roman", "UTF-8").
inline BetterEncodingPtr Entry(const char* shortName) {
  static const bool filled = [] {
    engine_test::FillBuiltInRegistry();
    return true;
  }();
  (void)filled;
  for (int32_t i = 0; i <= BetterEncodingStuff::Count(); ++i) {
    BetterEncodingPtr e = BetterEncodingStuff::Item(i);
    const std::string name = e ? e->Name().ToUTF8() : std::string();
    if (name == shortName || name.rfind(std::string(shortName) + " (", 0) == 0) return e;
  }
  throw std::runtime_error(std::string("no registry entry ") + shortName);
}

// A converter between two entries of the built-in registry; lineProcess 3 gives CR LF.
inline std::unique_ptr<BetterConverter> MakeConverter(const char* from, const char* to, int32_t lineProcess = 0) {
  auto c = std::make_unique<BetterConverter>(Entry(from), Entry(to));
  c->LineProcessType = lineProcess;
  return c;
}

// While it lives, no new entry can be made in the folder: root is held off by the immutable flag,
// anyone else by the folder's permission bits. Holds() tells whether this file system could do it.
class NoNewEntries {
 public:
  explicit NoNewEntries(std::string folder) : folder_(std::move(folder)) {
    const int fd = ::open(folder_.c_str(), O_RDONLY | O_DIRECTORY);
    int flags = 0;
    if (fd >= 0 && ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0) {
      flags |= FS_IMMUTABLE_FL;
      immutable_ = ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
    }
    if (fd >= 0) ::close(fd);
    if (!immutable_) ::chmod(folder_.c_str(), 0555);
    const std::string probe = folder_ + "/.probe";
    const int made = ::open(probe.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0600);
    holds_ = made < 0;
    if (made >= 0) {
      ::close(made);
      ::unlink(probe.c_str());
    }
  }
  ~NoNewEntries() {
    const int fd = ::open(folder_.c_str(), O_RDONLY | O_DIRECTORY);
    int flags = 0;
    if (immutable_ && fd >= 0 && ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0) {
      flags &= ~FS_IMMUTABLE_FL;
      ::ioctl(fd, FS_IOC_SETFLAGS, &flags);
    }
    if (fd >= 0) ::close(fd);
    ::chmod(folder_.c_str(), 0755);
  }
  NoNewEntries(const NoNewEntries&) = delete;
  NoNewEntries& operator=(const NoNewEntries&) = delete;
  bool Holds() const { return holds_; }

 private:
  std::string folder_;
  bool immutable_ = false;
  bool holds_ = false;
};

// While it lives, a thread swaps the folder for a link to the target and back, over and over; the
// folder is back in its place once it is gone.
class RacingSwap {
 public:
  RacingSwap(std::string folder, std::string target)
      : folder_(std::move(folder)), aside_(folder_ + "-real"), target_(std::move(target)), thread_([this] { Run(); }) {}
  ~RacingSwap() {
    stop_ = true;
    thread_.join();
  }
  RacingSwap(const RacingSwap&) = delete;
  RacingSwap& operator=(const RacingSwap&) = delete;

 private:
  void Run() {
    while (!stop_) {
      if (::rename(folder_.c_str(), aside_.c_str()) != 0) continue;
      ::symlink(target_.c_str(), folder_.c_str());
      std::this_thread::yield();
      ::unlink(folder_.c_str());
      ::rename(aside_.c_str(), folder_.c_str());
      std::this_thread::yield();
    }
  }
  const std::string folder_, aside_, target_;
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

inline mode_t ModeOf(const std::string& path) {
  struct stat st;
  return ::lstat(path.c_str(), &st) == 0 ? (st.st_mode & 07777) : 0;
}

// The user and group of the entry, as "uid:gid".
inline std::string OwnerOf(const std::string& path) {
  struct stat st;
  if (::lstat(path.c_str(), &st) != 0) return "none";
  return std::to_string(st.st_uid) + ":" + std::to_string(st.st_gid);
}

// Someone who is not root, for a test that runs as root: the user and group "nobody" (65534).
constexpr uid_t kNobody = 65534;

// Becomes nobody when running as root (meant for a child process of a death test); true when the
// process is then not root.
inline bool BecomeUnprivileged() {
  if (::geteuid() != 0) return true;
  return ::setgroups(0, nullptr) == 0 && ::setgid(kNobody) == 0 && ::setuid(kNobody) == 0 && ::geteuid() != 0;
}

}  // namespace batch_test
