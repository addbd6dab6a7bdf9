// The one place that binds the suite's component ProgIDs to their stand-ins here, as the
// suite's set-up registers its components on Windows.
#pragma once

namespace suite {

// Registers every stand-in of src/suite under its ProgID (replacing earlier bindings).
void RegisterComponents();

} // namespace suite
