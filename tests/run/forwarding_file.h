#pragma once
// A file that passes every call on to the file it wraps: a test's faulty file derives from it and
// overrides only the calls it makes fail.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <utility>

#include "store/table.h"

namespace runtest {

class ForwardingFile : public store::File {
 public:
  explicit ForwardingFile(std::unique_ptr<store::File> inner) : inner_(std::move(inner)) {}
  std::uint64_t Size() override { return inner_->Size(); }
  void ReadAt(std::uint64_t offset, std::span<std::byte> out) override { inner_->ReadAt(offset, out); }
  void WriteAt(std::uint64_t offset, std::span<const std::byte> data) override { inner_->WriteAt(offset, data); }
  void Truncate(std::uint64_t size) override { inner_->Truncate(size); }
  void Sync() override { inner_->Sync(); }
  void Close() override { inner_->Close(); }

 private:
  std::unique_ptr<store::File> inner_;
};

}  // namespace runtest
