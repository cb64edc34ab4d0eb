#pragma once

// Makes BraskAppKit's classes known by name (platform::registerClass) to the
// module that calls it, for nibs and for code that creates them by name:
// BKButton, BKMenuButton, BKImageTextFieldCell, BKTreeController,
// BKSplitView, BKScrollView, BKColoredView, BKTextField, and the platform's
// views the nibs use (OutlineView, ColumnBrowser, TabView, ImageView).
// Calling it again does nothing more.
void registerBraskAppKitClasses();
