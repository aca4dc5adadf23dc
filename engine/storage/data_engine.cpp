#include "engine/storage/data_engine.h"

#include <utility>

#include "engine/storage/file_prologue.h"

namespace kura {
namespace {

struct TSizeLimits {
  std::uint64_t maxTableDataSize;
  std::uint32_t maxRecordCount;
};

constexpr TSizeLimits kStandardLimits{4'000'000'000, 200'000'000};
constexpr TSizeLimits kLargeFileLimits{128'000'000'000, 1'000'000'000};

}  // namespace

TDataEngine::TDataEngine()
    : maxTableDataSize_(kStandardLimits.maxTableDataSize), maxRecordCount_(kStandardLimits.maxRecordCount) {
  SetEngineSignature(kDefaultEngineSignature);
}

void TDataEngine::Activate() {
  const TSizeLimits& limits = largeFileSupport_ ? kLargeFileLimits : kStandardLimits;
  maxTableDataSize_ = limits.maxTableDataSize;
  maxRecordCount_ = limits.maxRecordCount;
  active_ = true;
}

void TDataEngine::Deactivate() { active_ = false; }

void TDataEngine::SetEngineSignature(std::string_view signature) {
  engineSignature_ = signature;
  engineSignatureDigest_ = Md5(engineSignature_);
}

void TDataEngine::RaiseEngineError(std::uint16_t code, TErrorContext context) {
  errors_.RaiseEngineError(code, std::move(context));
}

std::uint16_t TDataEngine::RecordOsFailure() { return errors_.RecordOsFailure(); }

}  // namespace kura
