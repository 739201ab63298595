#include "shell/values/record_transfer.h"

#include <exception>

#include "shell/values/evaluation.h"
#include "shell/tables/field_text.h"

namespace shell {

void AssignByTextRules(const Assignment& a, const AdsTable& source, AdsTable& destination,
                       std::string& value) {
  switch (a.kind) {
    case plans::AssignRun::kSource:
      source.ReadText(a.source, value);
      destination.AssignText(a.destination, value);
      break;
    case plans::AssignRun::kText: destination.AssignText(a.destination, a.text); break;
    case plans::AssignRun::kLogical: destination.AssignLogical(a.destination, a.logical); break;
    case plans::AssignRun::kNotAssigned: break;
  }
}

bool MayBypass(std::span<const Assignment> assignments, const AdsTable& source, const AdsTable& destination) {
  // A column assigned twice would make the order of constants and moves matter; reading and writing one
  // table would make the source record the one being built. Neither happens in the plans: keep the text rules.
  for (std::size_t i = 0; i < assignments.size(); ++i) {
    for (std::size_t j = i + 1; j < assignments.size(); ++j) {
      if (assignments[i].destination == assignments[j].destination) return false;
    }
  }
  return &source != &destination && source.Active() && destination.Active();
}

Bypass BypassOf(const Assignment& a, const AdsTable& source, const AdsTable& destination) {
  if (a.kind != plans::AssignRun::kSource) return {};
  const AdsTable::Binding* from = source.FindBinding(a.source);
  const AdsTable::Binding* to = destination.FindBinding(a.destination);
  if (from == nullptr || to == nullptr) return {};  // fails on the first record, as it should
  return BypassFor(from->type, to->type, to->width, to->parseAs, to->size, to->write);
}

std::vector<Bypass::Kind> PlanMoves(std::span<const Assignment> assignments, AdsTable& source,
                                    AdsTable& destination, std::optional<store::FieldMoves>& moves) {
  std::vector<Bypass::Kind> kinds(assignments.size(), Bypass::kTextRules);
  moves.reset();
  if (!MayBypass(assignments, source, destination)) return kinds;
  moves.emplace(destination.MovesFrom(source, BypassChecks()));
  for (std::size_t i = 0; i < assignments.size(); ++i) {
    const Assignment& a = assignments[i];
    const Bypass bypass = BypassOf(a, source, destination);
    kinds[i] = bypass.kind;
    if (bypass.kind == Bypass::kMove) {
      moves->Add(bypass.move, a.source - 1, a.destination - 1, static_cast<std::size_t>(bypass.keep),
                 static_cast<int>(i));
    }
  }
  moves->Seal();
  return kinds;
}

RecordTransfer::RecordTransfer(std::span<const Assignment> assignments, AdsTable& source, AdsTable& destination,
                               bool compiled)
    : source_(source), destination_(destination), assignments_(assignments.begin(), assignments.end()) {
  std::vector<bool> byTextRules(assignments_.size(), true);
  if (compiled) {
    const std::vector<Bypass::Kind> kinds = PlanMoves(assignments_, source, destination, moves_);
    for (std::size_t i = 0; i < kinds.size(); ++i) {
      if (kinds[i] == Bypass::kTextRules) continue;
      byTextRules[i] = false;
      if (kinds[i] == Bypass::kNothing) ++skipped_;
    }
    if (moves_) PrepareStartingRecord(byTextRules);
  }
  for (std::size_t i = 0; i < assignments_.size(); ++i) {
    if (byTextRules[i]) textRules_.push_back(static_cast<int>(i));
  }
}

void RecordTransfer::PrepareStartingRecord(std::vector<bool>& byTextRules) {
  // The constants go through the text rules once, into a record nobody posts; one the destination refuses
  // stays with the text rules so that it fails on the first record, in its turn, and so does one cut to
  // fit, so that its cut counts in every record as the text rules count it. Blobs live outside the record
  // and stay with the text rules too.
  bool any = false;
  destination_.Append();
  moves_->KeepStartingRecord();
  for (std::size_t i = 0; i < assignments_.size(); ++i) {
    const Assignment& a = assignments_[i];
    if (a.kind != plans::AssignRun::kText && a.kind != plans::AssignRun::kLogical) continue;
    const AdsTable::Binding* to = destination_.FindBinding(a.destination);
    if (to == nullptr || store::FamilyOf(to->type) == store::TypeFamily::kBlob) continue;
    if (Evaluate(a, source_, destination_, value_).cut) continue;
    try {
      ByTextRules(a);
      moves_->KeepStartingRecord();
      ++skipped_;
      any = true;
      byTextRules[i] = false;
    } catch (const std::exception&) {
      moves_->RestoreStartingRecord();
    }
  }
  if (!any) moves_->ForgetStartingRecord();
  destination_.Cancel();
}

void RecordTransfer::ByTextRules(const Assignment& a) { AssignByTextRules(a, source_, destination_, value_); }

std::size_t RecordTransfer::CompiledCount() const { return skipped_ + (moves_ ? moves_->size() : 0); }

void RecordTransfer::Build() {
  destination_.Append();
  for (const int i : textRules_) ByTextRules(assignments_[static_cast<std::size_t>(i)]);
}

void RecordTransfer::Finish(const std::vector<int>& refused) {
  if (refused.empty()) {
    for (const int i : textRules_) ByTextRules(assignments_[static_cast<std::size_t>(i)]);
    return;
  }
  // The values the moves left behind take the text rules in their turn, so the first failure is the same.
  std::size_t r = 0;
  for (const int i : textRules_) {
    for (; r < refused.size() && refused[r] < i; ++r) ByTextRules(assignments_[static_cast<std::size_t>(refused[r])]);
    ByTextRules(assignments_[static_cast<std::size_t>(i)]);
  }
  for (; r < refused.size(); ++r) ByTextRules(assignments_[static_cast<std::size_t>(refused[r])]);
}

std::size_t RecordTransfer::BuildRecord() {
  if (moves_) {
    return destination_.BuildRecord(*moves_, [this](const std::vector<int>& refused) { Finish(refused); },
                                    textRules_.empty());
  }
  Build();
  return destination_.CutsInRecord();
}

void RecordTransfer::Copy(std::uint64_t limit, std::uint64_t& copied) {
  if (moves_) {
    // Without columns of its own to assign, Finish has work only where the moves refused a value.
    destination_.CopyRecords(*moves_, limit, [this](const std::vector<int>& refused) { Finish(refused); },
                             textRules_.empty(), copied);
    return;
  }
  for (std::uint64_t n = 0; n < limit && !source_.Eof(); ++n) {
    Build();
    destination_.Post();
    ++copied;
    source_.Next();
  }
}

}  // namespace shell
