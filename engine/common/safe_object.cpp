#include "engine/common/safe_object.h"

#include <algorithm>
#include <string_view>

namespace kura {

namespace {

constexpr std::string_view Signature = "KWQZRX_SIG";

}  // namespace

TSafeObject::TSafeObject() : signatureLength_(static_cast<std::uint8_t>(Signature.size())) {
  static_assert(Signature.size() == SignatureCapacity);
  std::copy(Signature.begin(), Signature.end(), signature_.begin());
}

TSafeObject::TSafeObject(const TSafeObject&) : TSafeObject() {}

TSafeObject& TSafeObject::operator=(const TSafeObject&) { return *this; }

TSafeObject::~TSafeObject() {
  // A volatile store: the object's lifetime ends here, and a plain store would be
  // removed as dead, leaving a freed handle that still looks valid.
  static_cast<volatile std::uint8_t&>(signatureLength_) = 0;
}

bool TSafeObject::IsValid(const TSafeObject* object) {
  if (object == nullptr) return false;
  const auto length = static_cast<const volatile std::uint8_t&>(object->signatureLength_);
  return length == Signature.size() &&
         std::string_view(object->signature_.data(), object->signature_.size()) == Signature;
}

}  // namespace kura
