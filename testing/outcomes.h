// Internal to the test support: not installed.
//
// Test support: how a child run ended, as a user sees it.
#ifndef NMS_TESTING_OUTCOMES_H_
#define NMS_TESTING_OUTCOMES_H_

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "testing/child.h"
#include "testing/test_matrices.h"

namespace nms::test_support {

// Returned with status 0, having written nothing.
inline void ExpectQuietReturn(const ChildResult& r) {
  EXPECT_TRUE(r.exited && r.status == 0) << "status " << r.status << " signal " << r.signal;
  EXPECT_EQ(r.out + r.err, "");
}

// Ended through NR::nrerror with `message`: status 1, nothing on standard
// output, the kit's three lines on standard error.
inline void ExpectKitExit(const ChildResult& r, const std::string& message) {
  EXPECT_TRUE(r.exited && r.status == 1) << "status " << r.status << " signal " << r.signal;
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, KitFailureText(message));
}

// `call`, run in a child process, ends through NR::nrerror with `message`.
inline void ExpectKitFailure(const std::function<void()>& call, const std::string& message) {
  ExpectKitExit(RunChild(call), message);
}

}  // namespace nms::test_support

#endif  // NMS_TESTING_OUTCOMES_H_
