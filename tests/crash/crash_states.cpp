#include "crash/crash_states.h"

#include <algorithm>
#include <cstdint>
#include <random>
#include <set>

namespace setupcnv::testing {
namespace {

using Kind = FileEvent::Kind;

constexpr std::size_t kBlock = 4096;
// Subsets of more pending blocks than this are sampled, not all tried.
constexpr std::size_t kAllSubsetsUpTo = 6;
constexpr int kSampledSubsets = 24;

void Apply(std::string& content, const FileEvent& write, std::size_t length) {
  const auto offset = static_cast<std::size_t>(write.offset);
  if (content.size() < offset + length) content.resize(offset + length, '\0');
  content.replace(offset, length, write.bytes, 0, length);
}

std::string DirectoryOf(const std::string& path) { return path.substr(0, path.rfind('/')); }

// Walks the events, keeping the file as the disk has it for sure (`durable`)
// and as the run has written it (`written`), and hands each crash point's
// states to the model.
class Explorer {
 public:
  Explorer(const TracedFile& file, CrashModel model)
      : file_(file), model_(model), exists_durably_(file.initial.has_value()) {
    durable_ = written_ = file.initial.value_or("");
  }

  void Walk(const std::vector<FileEvent>& events) {
    for (const FileEvent& event : events) {
      if (event.kind == Kind::kSync && event.path == file_.path) {
        if (model_ == CrashModel::kBlockSubset) BlockStates("before a sync");
        Settle();
        durable_ = written_;
        pending_.clear();
      }
      if (event.kind == Kind::kSync && created_ && event.path == DirectoryOf(file_.path))
        exists_durably_ = true;
      if (event.kind == Kind::kCreate && event.path == file_.path && !file_.initial)
        created_ = true;
      if (IsSyncPoint(event, file_.path)) {
        promised_ = written_.size();
        if (model_ == CrashModel::kBlockSubset) BlockStates("after " + event.call);
      }
      if (event.kind == Kind::kWrite && event.path == file_.path) Write(event);
    }
    if (model_ == CrashModel::kBlockSubset) BlockStates("at the end");
    Settle();
  }

  std::vector<CrashState> Take() { return std::move(states_); }

 private:
  // The ordered prefixes: the write torn at its block boundaries and midway,
  // and whole. Each stays possible until the next sync of the file.
  void Write(const FileEvent& write) {
    pending_.push_back(write);
    if (model_ == CrashModel::kOrderedPrefix) {
      std::set<std::size_t> tears = {1, write.bytes.size() / 2};
      const auto offset = static_cast<std::size_t>(write.offset);
      for (std::size_t boundary = (offset / kBlock + 1) * kBlock;
           boundary < offset + write.bytes.size(); boundary += kBlock)
        tears.insert(boundary - offset);
      const std::size_t record = file_.record_length;
      for (std::size_t boundary = record == 0 ? SIZE_MAX : (offset / record + 1) * record;
           boundary < offset + write.bytes.size(); boundary += record)
        tears.insert(boundary - offset);
      for (std::size_t tear : tears) {
        if (tear == 0 || tear >= write.bytes.size()) continue;
        std::string torn = written_;
        Apply(torn, write, tear);
        Add("write at " + std::to_string(offset) + " torn after " + std::to_string(tear), torn);
      }
    }
    Apply(written_, write, write.bytes.size());
    // A cut in the middle of the run too, each time the writes reach a new block.
    const std::size_t end_block =
        (static_cast<std::size_t>(write.offset) + write.bytes.size()) / kBlock;
    if (model_ == CrashModel::kBlockSubset && end_block != last_end_block_)
      BlockStates("after the write at " + std::to_string(write.offset));
    last_end_block_ = end_block;
    if (model_ == CrashModel::kOrderedPrefix)
      Add("after the write at " + std::to_string(write.offset), written_);
  }

  void Add(std::string label, std::string bytes) {
    unsettled_.push_back({std::move(label), true, std::move(bytes), 0});
  }

  // The states since the last sync could have been left by a cut anywhere up
  // to the next one: each must keep what was promised by then.
  void Settle() {
    if (model_ == CrashModel::kOrderedPrefix && states_.empty()) Add("before any write", durable_);
    if (!exists_durably_) unsettled_.push_back({"the new file's entry lost", false, "", 0});
    for (CrashState& state : unsettled_) {
      state.promised = std::max(state.promised, promised_);
      states_.push_back(std::move(state));
    }
    unsettled_.clear();
  }

  // Any subset of the blocks written since the last sync: all of them when
  // there are few, else the prefixes, each one missing, each one alone and a
  // seeded sample.
  void BlockStates(const std::string& where) {
    std::set<std::size_t> block_set;
    for (const FileEvent& write : pending_) {
      const auto first = static_cast<std::size_t>(write.offset) / kBlock;
      const auto last = (static_cast<std::size_t>(write.offset) + write.bytes.size() - 1) / kBlock;
      for (std::size_t block = first; block <= last; ++block) block_set.insert(block);
    }
    const std::vector<std::size_t> blocks(block_set.begin(), block_set.end());
    std::vector<std::vector<bool>> subsets;
    const std::size_t count = blocks.size();
    if (count <= kAllSubsetsUpTo) {
      for (std::size_t mask = 0; mask < (std::size_t{1} << count); ++mask) {
        std::vector<bool> subset(count);
        for (std::size_t k = 0; k < count; ++k) subset[k] = ((mask >> k) & 1) != 0;
        subsets.push_back(subset);
      }
    } else {
      for (std::size_t k = 0; k <= count; ++k) {
        std::vector<bool> prefix(count, false), missing(count, true), alone(count, false);
        std::fill(prefix.begin(), prefix.begin() + static_cast<std::ptrdiff_t>(k), true);
        subsets.push_back(prefix);
        if (k == count) break;
        missing[k] = false;
        alone[k] = true;
        subsets.push_back(missing);
        subsets.push_back(alone);
      }
      std::mt19937 random(static_cast<unsigned>(count));
      for (int sample = 0; sample < kSampledSubsets; ++sample) {
        std::vector<bool> subset(count);
        for (std::size_t k = 0; k < count; ++k) subset[k] = (random() & 1) != 0;
        subsets.push_back(subset);
      }
    }
    for (const std::vector<bool>& subset : subsets) {
      std::string bytes = durable_;
      std::string label = where + ": blocks";
      for (std::size_t k = 0; k < count; ++k) {
        if (!subset[k]) continue;
        const std::size_t start = blocks[k] * kBlock;
        const std::size_t end = std::min(written_.size(), start + kBlock);
        if (bytes.size() < end) bytes.resize(end, '\0');  // what was never written reads as zeros
        bytes.replace(start, end - start, written_, start, end - start);
        label += " " + std::to_string(blocks[k]);
      }
      states_.push_back({label, true, std::move(bytes), promised_});
    }
    if (!exists_durably_)
      states_.push_back({where + ": the new file's entry lost", false, "", promised_});
  }

  const TracedFile& file_;
  CrashModel model_;
  std::string durable_;
  std::string written_;
  std::vector<FileEvent> pending_;  // written since the last sync
  std::vector<CrashState> unsettled_;
  std::vector<CrashState> states_;
  std::size_t promised_ = 0;
  std::size_t last_end_block_ = 0;
  bool created_ = false;
  bool exists_durably_;
};

}  // namespace

std::vector<CrashState> CrashStates(const std::vector<FileEvent>& events, const TracedFile& file,
                                    CrashModel model) {
  Explorer explorer(file, model);
  explorer.Walk(events);
  return explorer.Take();
}

}  // namespace setupcnv::testing
