#include "core/base/GuardedPtr.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace tamov {
namespace {

struct Plain {
    int value = 1;
};

struct SelfOwned : std::enable_shared_from_this<SelfOwned> {
    int value = 2;
};

TEST(GuardedPtrTest, AnswersNullOnceItsOwnerIsGoneAndOnlyThen)
{
    // An object held by a shared_ptr guards itself.
    auto owned = std::make_shared<SelfOwned>();
    GuardedPtr<SelfOwned> self(owned.get());
    // A mesh-like object guarded by what holds it.
    auto holder = std::make_shared<int>(0);
    Plain held;
    GuardedPtr<Plain> byHolder(&held, holder);
    // Objects no shared_ptr holds: whoever made the pointer keeps them alive.
    Plain local;
    SelfOwned onStack;
    GuardedPtr<Plain> bare(&local);
    GuardedPtr<SelfOwned> notShared(&onStack);
    GuardedPtr<Plain> none;

    EXPECT_EQ(owned.get(), self.get());
    EXPECT_EQ(&held, byHolder.get());
    EXPECT_EQ(&local, bare.get());
    EXPECT_EQ(&onStack, notShared.get());
    EXPECT_EQ(nullptr, none.get());
    EXPECT_FALSE(none.expired());

    const void* address = owned.get();
    owned.reset();
    holder.reset();
    EXPECT_EQ(nullptr, self.get());
    EXPECT_TRUE(self.expired());
    EXPECT_FALSE(self);
    EXPECT_EQ(address, self.identity()) << "still groups by what it was given";
    EXPECT_EQ(nullptr, byHolder.get());
    EXPECT_TRUE(byHolder.expired());
    EXPECT_EQ(&local, bare.get());
    EXPECT_FALSE(bare.expired());
}

TEST(GuardedPtrTest, CopiesShareTheGuard)
{
    // As a render list holds them: copies in a vector.
    auto owned = std::make_shared<SelfOwned>();
    const GuardedPtr<SelfOwned> first(owned.get());
    const std::vector<GuardedPtr<SelfOwned>> copies(3, first);
    EXPECT_TRUE(copies.back() == first);
    owned.reset();
    EXPECT_TRUE(copies.back().expired());
    EXPECT_EQ(nullptr, copies.front().get());
}

} // namespace
} // namespace tamov
