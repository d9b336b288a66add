#include "core/Parameters.h"

#include <gtest/gtest.h>

TEST (Parameters, Placeholder) { EXPECT_EQ (dravmok::numTrackedParameters, 38); }
