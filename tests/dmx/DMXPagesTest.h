#pragma once

#include "dmx/QZDMXPagesConfig.h"

#include <QString>

#include <gtest/gtest.h>

namespace tessaline::test {

// A test whose output reads the default page configuration.
class DMXPagesTest : public ::testing::Test
{
protected:
    void SetUp() override { QZDMXPagesConfig::initSharedDMXPagesConfigWithString(QString()); }
    void TearDown() override { QZDMXPagesConfig::releaseSharedDMXPagesConfig(); }
};

} // namespace tessaline::test
