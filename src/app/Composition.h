#pragma once

namespace qc {

class Services;

// The composition root: the one place that decides who serves each interface a lower layer owns.
// Core calls the protections and the detectors through core/Protections.h and core/Detectors.h; this
// registers their implementations, each still built on its first use. A test that wants to see those
// calls registers a recorder of the same interface instead (tests/core/StandIns.h).
namespace Composition {

// Registers every implementation with services, before anything is used.
void registerServices(Services& services);

// Starts live-call detection: its one-second passes run until the process ends. One of the launch steps.
void startCallDetection(Services& services);

// The application's launch steps on services, after registration.
void launch(Services& services);

} // namespace Composition

} // namespace qc
