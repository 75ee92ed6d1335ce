#pragma once
// Paths in this platform's form.

namespace orvane::platform {

// The separator of this platform's paths: '\' on Windows, '/' elsewhere.
char16_t PathSeparator();

}  // namespace orvane::platform
