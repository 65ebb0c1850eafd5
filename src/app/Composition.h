#pragma once

#include <memory>

namespace qc {

class Services;
class Subsystems;

// The composition root: the one place that decides who serves each interface a lower layer owns.
// Core calls the protections and the detectors through core/Protections.h and core/Detectors.h; this
// registers their implementations, each still built on its first use. A test that wants to see those
// calls registers a recorder of the same interface instead (tests/support/StandIns.h).
namespace Composition {

// Registers every implementation with services, before anything is used.
void registerServices(Services& services);

// Starts live-call detection: its one-second passes run until the process ends (startMonitoring).
void startCallDetection(Services& services);

// The first steps of the launch, before the application delegate's own: the stored state is loaded and
// what a run that ended without its quit left behind is put right.
void launch(Services& services);

// The monitors that run from the launch on (live-call detection, calendar auto-arm); the delegate starts
// them once the hot keys are bound.
void startMonitoring(Services& services);

// What the application delegate asks of the other subsystems (app/Subsystems.h), as the running
// application serves it; registerServices registers it, and a test may wrap it.
std::unique_ptr<Subsystems> makeSubsystems(Services& services);

} // namespace Composition

} // namespace qc
