#pragma once
// A small client directory for the drawing tests: map 2 with a patterned
// area around cell (1000, 800) and sixteen radar colours, so that a view
// there shows real colours that change with every pixel of the layout.

#include <string>

#include "testing/client_builder.h"

namespace orvane::com_test {

// Writes the client into the builder's directory.
void WriteTestClient(testing::ClientBuilder& client);

}  // namespace orvane::com_test
