#pragma once

namespace qc {

class Services;

// The composition root: the one place that decides who serves each interface a lower layer owns.
// Core calls the protections and the detectors through core/Protections.h and core/Detectors.h; this
// registers their implementations, each still built on its first use. A test that wants to see those
// calls registers a recorder of the same interface instead (tests/support/StandIns.h).
namespace Composition {

// Registers every implementation with services, before anything is used.
void registerServices(Services& services);

// The application's launch steps on services, after registration.
void launch(Services& services);

// The quit's steps before the process ends: Privacy Mode off with reason quit, then the Focus this
// application switched on switched off (blocking, bounded).
void quit(Services& services);

} // namespace Composition

} // namespace qc
