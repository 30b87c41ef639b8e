#pragma once
class WindowRegistry;
// The stock windows opened by the main window's commands.
void RegisterStockWindows(WindowRegistry &registry);
