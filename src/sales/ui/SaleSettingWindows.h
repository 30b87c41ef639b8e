#pragma once
class WindowRegistry;

// Registers the sale settings windows (the category discounts) with the
// main window's registry.
void RegisterSaleSettingWindows(WindowRegistry &registry);
