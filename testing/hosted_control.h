#pragma once
// A new COrvaneCtrl in a headless container of 645 x 483 pixels, for tests
// that drive the control as a host does. Its client's map files hold
// nothing, so paints succeed and are all black.

#include <memory>

#include <gtest/gtest.h>

#include "mapcontrol/framework/headless/headless_container.h"
#include "mapcontrol/host/orvane_ctrl.h"
#include "testing/client_builder.h"

namespace orvane::testing {

struct HostedControl {
  HostedControl() : container(std::make_unique<COrvaneCtrl>(), 645, 483) {
    client.File("map0.mul", {}).File("staidx0.mul", {}).File("statics0.mul", {});
    ctrl().SetClientPath(client.ClientDirectory());
    container.ResetCounters();
  }
  COrvaneCtrl& ctrl() { return static_cast<COrvaneCtrl&>(container.control()); }
  // Paints once and takes the state as saved, so that the frame is valid,
  // the modified flag clear and no repaint counted.
  void Settle() {
    platform::MemoryDeviceContext dc(645, 483);
    container.Paint(dc);
    ctrl().SetModifiedFlag(false);
    container.ResetCounters();
  }
  ClientBuilder client;
  HeadlessContainer container;
};

}  // namespace orvane::testing
