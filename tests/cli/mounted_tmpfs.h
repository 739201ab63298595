#pragma once
// A small tmpfs mounted for a test (root only), so that a real disk fills up: unmounted when it goes.

#include <sys/mount.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>

namespace testing_disk {

class MountedTmpfs {
 public:
  // `size` as mount takes it: "1m", "64k".
  explicit MountedTmpfs(const std::filesystem::path& at, const std::string& size = "1m") : at_(at) {
    const std::string options = "size=" + size;
    std::filesystem::create_directories(at_);
    if (::mount("tmpfs", at_.c_str(), "tmpfs", 0, options.c_str()) == 0) {
      mounted_ = true;
    } else {
      reason_ = std::strerror(errno);
    }
  }
  ~MountedTmpfs() {
    if (mounted_) ::umount2(at_.c_str(), MNT_DETACH);
  }
  bool mounted() const { return mounted_; }
  const std::string& reason() const { return reason_; }

 private:
  std::filesystem::path at_;
  bool mounted_ = false;
  std::string reason_;
};

}  // namespace testing_disk
