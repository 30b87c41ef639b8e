#pragma once

class WindowRegistry;

// Registers the windows of the goods archive with the main window's
// registry: the goods list, the goods types, places of origin, storage
// positions and suppliers.
void RegisterGoodsWindows(WindowRegistry &registry);
