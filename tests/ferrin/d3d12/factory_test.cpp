// The factory on a platform without Direct3D 12.
#include "ferrin/d3d12/factory.h"

#include <gtest/gtest.h>

namespace factory_test {

TEST(D3D12Factory, SaysThePlatformHasNoDirect3D12AndMakesNothing) {
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(ferrin::CreateD3D12Interface(), nullptr);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "Direct3D 12 is not available on this platform.\n");
}

} // namespace factory_test
