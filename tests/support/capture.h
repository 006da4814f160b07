// Standard output and standard error caught around a call, the way
// GoogleTest catches them: by duplicating their descriptors. WebAssembly
// under node cannot duplicate them, so there nothing is caught, the texts
// stay on the console, and tests check what is left (kCaptureWorks).
#ifndef DUVOX_TESTS_SUPPORT_CAPTURE_H_
#define DUVOX_TESTS_SUPPORT_CAPTURE_H_

#include <gtest/gtest.h>

#include <string>

#ifdef __EMSCRIPTEN__
inline constexpr bool kCaptureWorks = false;
#else
inline constexpr bool kCaptureWorks = true;
#endif

inline void captureStdoutStart() {
  if (kCaptureWorks) ::testing::internal::CaptureStdout();
}

inline void captureStderrStart() {
  if (kCaptureWorks) ::testing::internal::CaptureStderr();
}

inline std::string capturedStdout() {
  return kCaptureWorks ? ::testing::internal::GetCapturedStdout()
                       : std::string();
}

inline std::string capturedStderr() {
  return kCaptureWorks ? ::testing::internal::GetCapturedStderr()
                       : std::string();
}

#endif  // DUVOX_TESTS_SUPPORT_CAPTURE_H_
