#include "common/unique_resource.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// What the fake deleters saw: the handles freed, and how many handles the
// owners hold according to the owned/disowned calls.
struct Journal {
    std::vector<int> freed;
    int live = 0;
};
Journal journal;

// Handles are ints; 0 means none.
struct IntDeleter {
    void operator()(int h) const { journal.freed.push_back(h); }
};
// The same with -1 for none, as iconv descriptors and file handles have, and
// with the owner's counting hooks.
struct CountedMinusOneDeleter {
    static int none() { return -1; }
    void operator()(int h) const { journal.freed.push_back(h); }
    void owned() const { ++journal.live; }
    void disowned() const { --journal.live; }
};
// A deleter with state: it frees a handle plus its offset.
struct OffsetDeleter {
    int offset = 0;
    void operator()(int h) const { journal.freed.push_back(h + offset); }
};

using IntOwner = qx::UniqueResource<int, IntDeleter>;
using MinusOneOwner = qx::UniqueResource<int, CountedMinusOneDeleter>;
using OffsetOwner = qx::UniqueResource<int, OffsetDeleter>;

class UniqueResourceTest : public ::testing::Test {
protected:
    void SetUp() override { journal = {}; }
};

TEST_F(UniqueResourceTest, EmptyOwnersHoldTheirKindsNoneAndFreeNothing) {
    {
        IntOwner zero;
        MinusOneOwner minusOne;
        EXPECT_FALSE(zero);
        EXPECT_EQ(zero.get(), 0);
        EXPECT_FALSE(minusOne);
        EXPECT_EQ(minusOne.get(), -1);
        // 0 is a handle like any other where -1 means none.
        MinusOneOwner handleZero(0);
        EXPECT_TRUE(handleZero);
        // Taking the none value is taking nothing.
        IntOwner none(0);
        MinusOneOwner minusNone(-1);
        EXPECT_FALSE(none);
        EXPECT_FALSE(minusNone);
        EXPECT_EQ(journal.live, 1);
    }
    EXPECT_EQ(journal.freed, std::vector<int>{0});
    EXPECT_EQ(journal.live, 0);
}

TEST_F(UniqueResourceTest, EachHandleIsFreedOnceWhateverWayItsOwnershipTakes) {
    {
        MinusOneOwner a(1);
        MinusOneOwner b(std::move(a));  // moved: a holds nothing now
        EXPECT_FALSE(a);
        EXPECT_EQ(b.get(), 1);
        MinusOneOwner c(2);
        c = std::move(b);  // 2 freed, 1 taken over
        EXPECT_EQ(journal.freed, std::vector<int>{2});
        c.reset(3);  // 1 freed
        EXPECT_EQ(journal.freed, (std::vector<int>{2, 1}));
        EXPECT_EQ(journal.live, 1);
        const int released = c.release();  // 3 is the caller's now
        EXPECT_EQ(released, 3);
        EXPECT_FALSE(c);
        EXPECT_EQ(journal.live, 0);
        c.reset(4);
        c.reset();  // 4 freed
        c.reset();  // nothing more
        EXPECT_EQ(journal.live, 0);
    }
    EXPECT_EQ(journal.freed, (std::vector<int>{2, 1, 4}));
}

TEST_F(UniqueResourceTest, AStatefulDeleterTravelsWithItsHandle) {
    {
        OffsetOwner a(1, OffsetDeleter{100});
        EXPECT_EQ(a.get_deleter().offset, 100);
        OffsetOwner b(std::move(a));
        EXPECT_EQ(b.get_deleter().offset, 100);
        b.reset(2, OffsetDeleter{200});  // 1 freed with its own deleter
        EXPECT_EQ(journal.freed, std::vector<int>{101});
    }
    EXPECT_EQ(journal.freed, (std::vector<int>{101, 202}));
}

}  // namespace
