// What a tab bar tells assistive tools about its tabs. Qt's own interface reports every tab
// as enabled, so a screen reader offers headers that are greyed out on screen and cannot be
// chosen; this one reports each tab's own state, and presses only a tab that is on.
#pragma once

namespace ui {

// Makes every tab bar created from now on answer through the interface here. Once is enough;
// later calls change nothing.
void UseAccessibleTabBars();

} // namespace ui
