#include "engine/common/safe_object.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <memory>
#include <new>

namespace kura {
namespace {

// Polymorphic, so the TSafeObject part does not sit at the start of the object.
class THandle : public TSafeObject {
 public:
  virtual ~THandle() = default;
  int payload = 0;
};

TEST(SafeObjectTest, NullHandleIsInvalid) { EXPECT_FALSE(TSafeObject::IsValid(nullptr)); }

TEST(SafeObjectTest, LiveObjectsAndTheirCopiesAreValid) {
  const auto handle = std::make_unique<THandle>();
  const THandle copy = *handle;
  EXPECT_TRUE(TSafeObject::IsValid(handle.get()));
  EXPECT_TRUE(TSafeObject::IsValid(&copy));
}

TEST(SafeObjectTest, DestroyedObjectIsInvalid) {
  // The storage outlives the object, so the stale handle can be inspected safely.
  alignas(THandle) std::byte storage[sizeof(THandle)];
  THandle* handle = new (storage) THandle;
  ASSERT_TRUE(TSafeObject::IsValid(handle));
  handle->~THandle();
  EXPECT_FALSE(TSafeObject::IsValid(handle));
}

}  // namespace
}  // namespace kura
