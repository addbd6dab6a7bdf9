// What a line edit tells assistive tools and takes from them. Qt's own interface writes the
// text a screen reader gives it into a field that is off or read-only; this one answers the
// same questions and refuses every such write unless the field takes typing.
#pragma once

namespace ui {

// Makes every line edit created from now on answer through the interface here. Once is
// enough; later calls change nothing.
void UseAccessibleLineEdits();

} // namespace ui
