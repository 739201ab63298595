#include "store/store_error.h"

#include <system_error>

namespace store {
namespace {

// Cuts at kMaxMessage bytes without splitting a UTF-8 sequence, so the limit also holds in characters.
std::string Bounded(const std::string& message) {
  if (message.size() <= kMaxMessage) return message;
  std::size_t end = kMaxMessage;
  while (end > 0 && (static_cast<unsigned char>(message[end]) & 0xC0) == 0x80) --end;
  return message.substr(0, end);
}

}  // namespace

StoreError::StoreError(Kind kind, const std::string& message) : std::runtime_error(Bounded(message)), kind_(kind) {}

std::string OsReason(int error) { return std::generic_category().message(error); }

std::string Labeled(std::string_view label, std::string_view text) {
  if (label.empty()) return std::string(text);
  std::string out;
  out.reserve(label.size() + 2 + text.size());
  out.append(label).append(": ").append(text);
  return out;
}

}  // namespace store
