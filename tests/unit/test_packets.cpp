#include <gtest/gtest.h>
#include "link/packets.h"
TEST(Packets, Placeholder) { SUCCEED(); }
