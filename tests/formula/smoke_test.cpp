#include <gtest/gtest.h>
#include "brindle/formula.hpp"
TEST(Smoke, Builds) { brindle::Formula f; EXPECT_EQ(f.Serialize().size(), 26u); }
