#pragma once
class WindowRegistry;

// Registers the sale area's windows with the main window's registry.
void RegisterSaleWindows(WindowRegistry &registry);
