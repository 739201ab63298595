/*
 * Gives the program its arguments, folder, environment and standard streams through POSIX calls.
 * Text passes through byte for byte, with no conversion. Preparing the streams changes state of
 * the whole process, the SIGPIPE handling and descriptors 0 to 2, so it has to run before anything
 * else opens a file.
 */
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>

#include <cstdlib>
#include <system_error>

#include "entry/program_entry.h"

namespace entry {

std::vector<std::string> Utf8Arguments(int argc, char** argv) {
  std::vector<std::string> args;
  for (int i = 1; i < argc; ++i) args.emplace_back(argv[i]);
  return args;
}

std::filesystem::path ProgramFolder() {
  std::error_code ec;
  // /proc/self/exe links to the running executable, so the folder does not depend on argv[0] or
  // the working directory. The error_code form reports failure without throwing, and the current
  // directory is then used instead.
  const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ec);
  return ec ? std::filesystem::current_path() : self.parent_path();
}

std::optional<std::string> EnvironmentVariable(const char* name) {
  const char* value = std::getenv(name);
  if (value == nullptr || *value == '\0') return std::nullopt;
  return std::string(value);
}

std::string Utf8FromSystemText(std::string_view bytes) { return std::string(bytes); }

bool IsTerminal(std::FILE* stream) { return ::isatty(::fileno(stream)) == 1; }

StandardStreams PrepareStandardStreams() {
  // With SIGPIPE ignored, a write to a pipe without a reader returns EPIPE instead of killing the
  // process.
  std::signal(SIGPIPE, SIG_IGN);
  StandardStreams found;
  // The lowest free descriptor is the one taken: 0, 1 and 2 are opened in order.
  for (int fd = 0; fd <= 2; ++fd) {
    // Only EBADF means the descriptor is closed; an open one is left as it is.
    if (::fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
    const int null = ::open("/dev/null", fd == 0 ? O_RDONLY : O_WRONLY);
    // Normally open returns fd itself, which must then stay open. Only a different number is
    // copied onto fd and closed.
    if (null >= 0 && null != fd) {
      ::dup2(null, fd);
      ::close(null);
    }
    // The flag records how the stream was found, so it is set even if opening the null device
    // failed.
    if (fd == 1) found.outClosed = true;
    if (fd == 2) found.errClosed = true;
  }
  return found;
}

void PrepareConsole() {}

}  // namespace entry
